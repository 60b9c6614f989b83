#include "sheet_render.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace armsim {

namespace {

// The paper of one strip before any ink: a character's writing area with a margin.
constexpr double paper_min_x = -80, paper_max_x = 80;
constexpr double paper_min_y = -440, paper_max_y = -290;
constexpr double ink_margin = 10;
constexpr double table_gap = 20;

int to_px(double units, double scale) {
    return static_cast<int>(std::ceil(units * scale));
}

void fill(SheetImage& image, const std::uint8_t colour[3]) {
    for (std::size_t i = 0; i < image.rgb.size(); i += 3)
        std::copy(colour, colour + 3, image.rgb.begin() + std::ptrdiff_t(i));
}

// A dry brush leaves ink only where clumps of bristles still hold some: streaks
// along the stroke, `across` and `along` in units, each broken every few units.
double dry_streak(double across, double along) {
    constexpr double streak_width = 0.8; // a clump of bristles
    constexpr double break_length = 3;   // units along the stroke
    const int streak = int(std::floor(across / streak_width));
    const int piece = int(std::floor(along / break_length));
    std::uint32_t h = std::uint32_t(streak) * 0x9E3779B1u ^ std::uint32_t(piece) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return (h & 0xFF) < 140 ? 1.0 : 0.0; // a little over half of it still inks
}

} // namespace

InkCoverage::InkCoverage(const PaperArea& area, double scale)
    : area_(area), scale_(scale), width_(to_px(area.max_x - area.min_x, scale)),
      height_(to_px(area.max_y - area.min_y, scale)),
      values_(std::size_t(width_) * std::size_t(height_), 0.0f) {}

// A trace is the set of discs swept along it, the radius changing linearly: a pixel is
// inked as far as it lies inside the disc at its nearest point of the centre line.
void InkCoverage::draw(const InkTrace& t) {
    const double s = scale_;
    // Pixel coordinates: column grows toward -x, row grows toward +y (the near side).
    const double c0 = (area_.max_x - t.x0) * s, r0 = (t.y0 - area_.min_y) * s;
    const double c1 = (area_.max_x - t.x1) * s, r1 = (t.y1 - area_.min_y) * s;
    const double rad0 = t.w0 / 2 * s, rad1 = t.w1 / 2 * s;
    const double reach = std::max(rad0, rad1) + 1;
    const int col_lo = std::max(0, int(std::floor(std::min(c0, c1) - reach)));
    const int col_hi = std::min(width_ - 1, int(std::ceil(std::max(c0, c1) + reach)));
    const int row_lo = std::max(0, int(std::floor(std::min(r0, r1) - reach)));
    const int row_hi = std::min(height_ - 1, int(std::ceil(std::max(r0, r1) + reach)));
    const double dc = c1 - c0, dr = r1 - r0;
    const double length2 = dc * dc + dr * dr;
    for (int row = row_lo; row <= row_hi; ++row) {
        for (int col = col_lo; col <= col_hi; ++col) {
            const double pc = col + 0.5 - c0, pr = row + 0.5 - r0;
            double f = length2 > 0 ? (pc * dc + pr * dr) / length2 : 0;
            f = std::clamp(f, 0.0, 1.0);
            const double distance = std::hypot(pc - f * dc, pr - f * dr);
            const double radius = rad0 + (rad1 - rad0) * f;
            // One pixel of soft edge keeps thin strokes from breaking up.
            double cover = std::clamp(radius - distance + 0.5, 0.0, 1.0) * t.density;
            if (t.dry && cover > 0 && length2 > 0) {
                // Across the trace and along it, in units on the paper, so streaks run
                // on from piece to piece; both taken the same way round whichever way
                // the trace runs (a tail runs back).
                const double flip = (dc < 0 || (dc == 0 && dr < 0)) ? -1 : 1;
                const double ux = flip * dc / std::sqrt(length2),
                             uy = flip * dr / std::sqrt(length2);
                const double across = (pc * uy - pr * ux) / s;
                const double along = ((col + 0.5) * ux + (row + 0.5) * uy) / s;
                cover *= dry_streak(across, along);
            }
            float& v = values_[std::size_t(row) * width_ + col];
            v = std::max(v, float(cover));
        }
    }
}

int SheetLayout::strip_width_px() const {
    return to_px(max_x - min_x, scale);
}

int SheetLayout::strip_height_px() const {
    return to_px(max_y - min_y, scale);
}

int SheetLayout::strip_left_px(std::size_t strip) const {
    const int g = to_px(gap, scale);
    return g + int(strips - 1 - strip) * (strip_width_px() + g);
}

int SheetLayout::image_width_px() const {
    const int g = to_px(gap, scale);
    return g + int(strips) * (strip_width_px() + g);
}

int SheetLayout::image_height_px() const {
    return strip_height_px() + 2 * to_px(gap, scale);
}

SheetLayout layout_sheet(const InkSheet& sheet, double scale) {
    SheetLayout layout;
    layout.scale = scale;
    layout.gap = table_gap;
    layout.strips = std::max<std::size_t>(1, sheet.strip_count());
    layout.min_x = paper_min_x;
    layout.max_x = paper_max_x;
    layout.min_y = paper_min_y;
    layout.max_y = paper_max_y;
    for (std::size_t k = 0; k < sheet.strip_count(); ++k) {
        for (const InkTrace& t : sheet.traces(k)) {
            for (auto [x, y, w] : {std::array<double, 3>{t.x0, t.y0, t.w0},
                                   std::array<double, 3>{t.x1, t.y1, t.w1}}) {
                layout.min_x = std::min(layout.min_x, x - w / 2 - ink_margin);
                layout.max_x = std::max(layout.max_x, x + w / 2 + ink_margin);
                layout.min_y = std::min(layout.min_y, y - w / 2 - ink_margin);
                layout.max_y = std::max(layout.max_y, y + w / 2 + ink_margin);
            }
        }
    }
    return layout;
}

SheetImage render_sheet(const InkSheet& sheet, double scale) {
    const SheetLayout layout = layout_sheet(sheet, scale);
    SheetImage image;
    image.width = layout.image_width_px();
    image.height = layout.image_height_px();
    image.rgb.resize(std::size_t(image.width) * std::size_t(image.height) * 3);
    fill(image, SheetColours::table);

    const int top = to_px(layout.gap, scale);
    for (std::size_t k = 0; k < layout.strips; ++k) {
        InkCoverage coverage(PaperArea{layout.min_x, layout.max_x, layout.min_y, layout.max_y},
                             scale);
        if (k < sheet.strip_count())
            for (const InkTrace& t : sheet.traces(k))
                coverage.draw(t);
        const int left = layout.strip_left_px(k);
        for (int row = 0; row < layout.strip_height_px(); ++row) {
            std::uint8_t* out = &image.rgb[(std::size_t(top + row) * image.width + left) * 3];
            for (int col = 0; col < layout.strip_width_px(); ++col, out += 3) {
                const float c = coverage.at(col, row);
                for (int i = 0; i < 3; ++i)
                    out[i] = std::uint8_t(
                        std::lround(SheetColours::paper[i] * (1 - c) + SheetColours::ink[i] * c));
            }
        }
    }
    return image;
}

} // namespace armsim
