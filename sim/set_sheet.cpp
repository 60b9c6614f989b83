#include "set_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace armsim {

namespace {

// One character's writing area with a margin, as every strip begins.
constexpr PaperArea least_area{-80, 80, -440, -290};
constexpr double ink_margin = 10;
constexpr double table_gap = 20;

const char* kind_name(PaperKind kind) {
    switch (kind) {
    case PaperKind::scroll:
        return "scroll";
    case PaperKind::square:
        return "square";
    case PaperKind::diamond:
        return "diamond";
    case PaperKind::line:
        break;
    }
    return "line";
}

PaperArea strip_area(const std::vector<InkTrace>& traces) {
    PaperArea a = least_area;
    for (const InkTrace& t : traces) {
        for (auto [x, y, w] :
             {std::array<double, 3>{t.x0, t.y0, t.w0}, std::array<double, 3>{t.x1, t.y1, t.w1}}) {
            a.min_x = std::min(a.min_x, x - w / 2 - ink_margin);
            a.max_x = std::max(a.max_x, x + w / 2 + ink_margin);
            a.min_y = std::min(a.min_y, y - w / 2 - ink_margin);
            a.max_y = std::max(a.max_y, y + w / 2 + ink_margin);
        }
    }
    return a;
}

// The box a strip takes in the picture once turned.
void turned_size(const HungStrip& s, double& width, double& height) {
    const double a = s.turn * M_PI / 180;
    const double c = std::abs(std::cos(a)), n = std::abs(std::sin(a));
    width = s.width_px * c + s.height_px * n;
    height = s.width_px * n + s.height_px * c;
}

} // namespace

std::optional<std::vector<PaperKind>> parse_papers(const std::string& text) {
    std::vector<PaperKind> out;
    std::stringstream in(text);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (name == "line")
            out.push_back(PaperKind::line);
        else if (name == "scroll")
            out.push_back(PaperKind::scroll);
        else if (name == "square")
            out.push_back(PaperKind::square);
        else if (name == "diamond")
            out.push_back(PaperKind::diamond);
        else
            return std::nullopt;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

void HungStrip::to_picture(double x, double y, double& col, double& row) const {
    // Unturned: column toward -x, row toward +y (the near side), from the centre.
    const double c = (area.max_x - x) * scale - width_px / 2.0;
    const double r = (y - area.min_y) * scale - height_px / 2.0;
    const double a = turn * M_PI / 180;
    col = centre_col + c * std::cos(a) - r * std::sin(a);
    row = centre_row + c * std::sin(a) + r * std::cos(a);
}

SetSheet render_set_sheet(const InkSheet& sheet, const std::vector<PaperKind>& papers,
                          double scale) {
    SetSheet out;
    const std::size_t count = std::max<std::size_t>(1, sheet.strip_count());
    std::vector<InkCoverage> coverages;
    for (std::size_t k = 0; k < count; ++k) {
        HungStrip s;
        s.scale = scale;
        s.kind = k < papers.size() ? papers[k] : PaperKind::line;
        s.turn = s.kind == PaperKind::scroll ? 90 : s.kind == PaperKind::diamond ? 45 : 0;
        static const std::vector<InkTrace> none;
        const std::vector<InkTrace>& traces = k < sheet.strip_count() ? sheet.traces(k) : none;
        s.area = strip_area(traces);
        coverages.emplace_back(s.area, scale);
        for (const InkTrace& t : traces)
            coverages.back().draw(t);
        s.width_px = coverages.back().width();
        s.height_px = coverages.back().height();
        out.strips.push_back(s);
    }

    // Two rows: the scrolls, then the lines with the squares after the first line.
    std::vector<std::size_t> top, bottom;
    for (std::size_t k = 0; k < count; ++k)
        (out.strips[k].kind == PaperKind::scroll ? top : bottom).push_back(k);
    std::stable_partition(bottom.begin() +
                              std::min<std::ptrdiff_t>(1, std::ptrdiff_t(bottom.size())),
                          bottom.end(), [&](std::size_t k) {
                              return out.strips[k].kind == PaperKind::square ||
                                     out.strips[k].kind == PaperKind::diamond;
                          });
    const double gap = std::ceil(table_gap * scale);
    auto row_size = [&](const std::vector<std::size_t>& row, double& width, double& height) {
        width = 0;
        height = 0;
        for (std::size_t k : row) {
            double w = 0, h = 0;
            turned_size(out.strips[k], w, h);
            width += std::ceil(w) + gap;
            height = std::max(height, std::ceil(h));
        }
        width = row.empty() ? 0 : width - gap;
    };
    double top_w = 0, top_h = 0, bottom_w = 0, bottom_h = 0;
    row_size(top, top_w, top_h);
    row_size(bottom, bottom_w, bottom_h);
    const double width = std::max(top_w, bottom_w) + 2 * gap;
    const double height = top_h + bottom_h + (top.empty() || bottom.empty() ? 2 : 3) * gap;
    // Each row from the right, as the set is read.
    auto place_row = [&](const std::vector<std::size_t>& row, double row_w, double row_top,
                         double row_h) {
        double right = gap + (width - 2 * gap + row_w) / 2;
        for (std::size_t k : row) {
            double w = 0, h = 0;
            turned_size(out.strips[k], w, h);
            out.strips[k].centre_col = right - std::ceil(w) / 2;
            out.strips[k].centre_row = row_top + row_h / 2;
            right -= std::ceil(w) + gap;
        }
    };
    place_row(top, top_w, gap, top_h);
    place_row(bottom, bottom_w, top.empty() ? gap : 2 * gap + top_h, bottom_h);

    SheetImage& image = out.image;
    image.width = int(width);
    image.height = int(height);
    image.rgb.resize(std::size_t(image.width) * std::size_t(image.height) * 3);
    for (std::size_t i = 0; i < image.rgb.size(); i += 3)
        std::copy(SheetColours::table, SheetColours::table + 3,
                  image.rgb.begin() + std::ptrdiff_t(i));
    for (std::size_t k = 0; k < count; ++k) {
        const HungStrip& s = out.strips[k];
        const InkCoverage& coverage = coverages[k];
        double w = 0, h = 0;
        turned_size(s, w, h);
        const double a = s.turn * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
        const int col0 = std::max(0, int(std::floor(s.centre_col - w / 2)));
        const int col1 = std::min(image.width, int(std::ceil(s.centre_col + w / 2)));
        const int row0 = std::max(0, int(std::floor(s.centre_row - h / 2)));
        const int row1 = std::min(image.height, int(std::ceil(s.centre_row + h / 2)));
        for (int row = row0; row < row1; ++row) {
            for (int col = col0; col < col1; ++col) {
                // Back from the picture into the unturned strip.
                const double dc = col + 0.5 - s.centre_col, dr = row + 0.5 - s.centre_row;
                const double uc = dc * ca + dr * sa + s.width_px / 2.0;
                const double ur = -dc * sa + dr * ca + s.height_px / 2.0;
                if (uc < 0 || ur < 0 || uc >= s.width_px || ur >= s.height_px)
                    continue;
                const float c = coverage.at(int(uc), int(ur));
                std::uint8_t* px = &image.rgb[(std::size_t(row) * image.width + col) * 3];
                for (int i = 0; i < 3; ++i)
                    px[i] = std::uint8_t(
                        std::lround(SheetColours::paper[i] * (1 - c) + SheetColours::ink[i] * c));
            }
        }
    }
    return out;
}

std::string strip_map_text(const SetSheet& sheet) {
    std::string out;
    char line[320];
    for (std::size_t k = 0; k < sheet.strips.size(); ++k) {
        const HungStrip& s = sheet.strips[k];
        std::snprintf(line, sizeof line,
                      "strip %zu %s turn %g centre %.3f %.3f size %d %d area %.3f %.3f %.3f %.3f "
                      "scale %g\n",
                      k, kind_name(s.kind), s.turn, s.centre_col, s.centre_row, s.width_px,
                      s.height_px, s.area.min_x, s.area.max_x, s.area.min_y, s.area.max_y, s.scale);
        out += line;
    }
    return out;
}

} // namespace armsim
