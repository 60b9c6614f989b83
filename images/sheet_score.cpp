#include "images/sheet_score.h"

#include "images/paper_finder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The stroke file's box with room around it for ink that spills over.
constexpr double box_min = 0, box_max = 150;
constexpr double resolution = 3; // pixels per unit at which characters are compared
constexpr double search = 15;    // units a character may lie off the place the line gives it

struct Box {
    double min_u = 1e9, max_u = -1e9, min_v = 1e9, max_v = -1e9;
    void add(double u, double v) {
        min_u = std::min(min_u, u);
        max_u = std::max(max_u, u);
        min_v = std::min(min_v, v);
        max_v = std::max(max_v, v);
    }
};

SheetScore refused(PhotoRefusal refusal, std::string detail) {
    SheetScore score;
    score.problem = PhotoProblem{refusal, std::move(detail)};
    return score;
}

// Intersection over union of the ink (at least half dark: where its edge lies however
// blurred the photo) and the filled outline.
double overlap(const cv::Mat& ink, const cv::Mat& outline) {
    const cv::Mat inked = ink >= 0.5;
    const double both = cv::countNonZero(inked & outline);
    const double either = cv::countNonZero(inked | outline);
    return either > 0 ? both / either : 0;
}

} // namespace

cv::Mat glyph_outline(const GlyphRecord& glyph, double scale, int stroke) {
    const int side = int(std::lround((box_max - box_min) * scale));
    cv::Mat outline(side, side, CV_8U, cv::Scalar(0));
    constexpr int shift = 4; // sub-pixel drawing
    const auto at = [&](const GlyphPoint& p) {
        const double u = (double(p.x) / glyph_xy_unit - box_min) * scale;
        const double v = (box_max - double(p.y) / glyph_xy_unit) * scale;
        return cv::Point(int(std::lround(u * (1 << shift))), int(std::lround(v * (1 << shift))));
    };
    for (std::size_t s = 0; s < glyph.strokes.size(); ++s) {
        if (stroke >= 0 && int(s) != stroke)
            continue;
        const GlyphStroke& points = glyph.strokes[s];
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double r = double(points[k].width) / glyph_width_unit / 2 * scale;
            cv::circle(outline, at(points[k]), int(std::lround(r * (1 << shift))), 255, cv::FILLED,
                       cv::LINE_8, shift);
            if (k == 0)
                continue;
            const double w =
                std::min(points[k].width, points[k - 1].width) / double(glyph_width_unit) * scale;
            cv::line(outline, at(points[k - 1]), at(points[k]), 255,
                     std::max(1, int(std::lround(w))), cv::LINE_8, shift);
        }
    }
    return outline;
}

SheetScore score_written_line(const cv::Mat& bgr, const WrittenLine& line) {
    if (line.glyphs.empty())
        return refused(PhotoRefusal::no_writing, "no characters to look for");
    const std::vector<PaperQuad> papers = find_papers(bgr);
    if (papers.empty())
        return refused(PhotoRefusal::no_paper, "no sheet of paper found in the photo");
    // The strip of a line is long: of the papers found, the one most drawn out.
    const auto length_of = [](const PaperQuad& p) {
        const auto& c = p.corners;
        return std::max(cv::norm(c[0] - c[3]), cv::norm(c[0] - c[1]));
    };
    const PaperQuad paper = *std::max_element(
        papers.begin(), papers.end(),
        [&](const PaperQuad& a, const PaperQuad& b) { return length_of(a) < length_of(b); });
    SheetScore score;
    score.paper = rectify_paper(bgr, paper);
    const cv::Mat& grey = score.paper;
    const cv::Mat level = paper_level(grey, std::max(5, std::min(grey.cols, grey.rows) / 10));
    cv::Mat ratio = grey / level;
    // Darkness 0 (paper) to 1 (ink), the ink's own level taken from the darkest ink.
    cv::Mat dark_mask = ratio < 0.35;
    double ink_ratio = 0.1;
    if (cv::countNonZero(dark_mask) > 50)
        ink_ratio = std::clamp(cv::mean(ratio, dark_mask)[0], 0.0, 0.6);
    cv::Mat ink = (1 - ratio) / (1 - ink_ratio);
    ink = cv::max(cv::min(ink, 1.0), 0.0);
    const int rim = std::max(2, std::min(grey.cols, grey.rows) / 80);
    ink(cv::Rect(0, 0, grey.cols, rim)).setTo(0);
    ink(cv::Rect(0, grey.rows - rim, grey.cols, rim)).setTo(0);
    ink(cv::Rect(0, 0, rim, grey.rows)).setTo(0);
    ink(cv::Rect(grey.cols - rim, 0, rim, grey.rows)).setTo(0);

    // Where the line's outlines lie, in units: u to the right, v down, character i
    // spacing * i further down.
    const int n = int(line.glyphs.size());
    Box outlines;
    for (int i = 0; i < n; ++i)
        for (const GlyphStroke& stroke : line.glyphs[std::size_t(i)].strokes)
            for (const GlyphPoint& p : stroke) {
                const double r = double(p.width) / glyph_width_unit / 2;
                const double u = double(p.x) / glyph_xy_unit,
                             v = box_max - double(p.y) / glyph_xy_unit;
                outlines.add(u - r, v - r + line.spacing * i);
                outlines.add(u + r, v + r + line.spacing * i);
            }
    // And where the ink lies, in pixels.
    cv::Mat inked = ink > 0.5;
    std::vector<cv::Point> points;
    cv::findNonZero(inked, points);
    if (points.size() < 50)
        return refused(PhotoRefusal::no_writing, "no ink on the paper");
    const cv::Rect ink_box = cv::boundingRect(points);
    if (ink_box.height < 0.3 * grey.rows && n > 1)
        return refused(PhotoRefusal::no_writing,
                       "the ink covers too little of the paper for the line");
    // The line's outlines laid onto the ink's extent: a scale along each side and an offset.
    const double sx = ink_box.width / (outlines.max_u - outlines.min_u);
    const double sy = ink_box.height / (outlines.max_v - outlines.min_v);
    const double ox = ink_box.x - sx * outlines.min_u, oy = ink_box.y - sy * outlines.min_v;

    for (int i = 0; i < n; ++i) {
        const GlyphRecord& glyph = line.glyphs[std::size_t(i)];
        // The character's cell with the search's room around it, at the comparison's
        // resolution: unit (u, v) of the cell at pixel ((u + search) * resolution, ...).
        const double cell = box_max - box_min + 2 * search;
        const int side = int(std::lround(cell * resolution));
        const double u0 = box_min - search, v0 = box_min - search + line.spacing * i;
        const cv::Matx23d to_paper(sx / resolution, 0, ox + sx * u0, 0, sy / resolution,
                                   oy + sy * v0);
        cv::Mat local;
        cv::warpAffine(ink, local, cv::Mat(to_paper), cv::Size(side, side),
                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
        // A photo's perspective is not undone exactly, so along a long strip a character
        // may stand a little larger or smaller than the line's scale: the best size and
        // place within the search, to a third of a unit.
        double best = -1, best_size = 1;
        cv::Point best_at;
        cv::Mat best_outline;
        for (double size = 0.94; size <= 1.0601; size += 0.02) {
            const cv::Mat outline = glyph_outline(glyph, resolution * size);
            const int room_x = side - outline.cols, room_y = side - outline.rows;
            if (room_x < 0 || room_y < 0)
                continue;
            double size_best = -1;
            cv::Point size_at;
            const auto try_at = [&](cv::Point at) {
                const double value = overlap(local(cv::Rect(at, outline.size())), outline);
                if (value > size_best) {
                    size_best = value;
                    size_at = at;
                }
            };
            for (int dy = 0; dy <= room_y; dy += 3)
                for (int dx = 0; dx <= room_x; dx += 3)
                    try_at({dx, dy});
            const cv::Point coarse = size_at;
            for (int dy = std::max(0, coarse.y - 2); dy <= std::min(room_y, coarse.y + 2); ++dy)
                for (int dx = std::max(0, coarse.x - 2); dx <= std::min(room_x, coarse.x + 2); ++dx)
                    try_at({dx, dy});
            if (size_best > best) {
                best = size_best;
                best_at = size_at;
                best_size = size;
                best_outline = outline;
            }
        }
        CharacterScore character;
        character.overlap = std::max(best, 0.0);
        const cv::Mat here = local(cv::Rect(best_at, best_outline.size()));
        for (int s = 0; s < int(glyph.strokes.size()); ++s) {
            cv::Mat stroke = glyph_outline(glyph, resolution * best_size, s);
            const double area = cv::countNonZero(stroke);
            if (area <= 0)
                continue;
            const double covered = cv::countNonZero((here >= 0.5) & stroke);
            character.weakest.push_back({s + 1, covered / area});
        }
        std::sort(character.weakest.begin(), character.weakest.end(),
                  [](const StrokeCover& a, const StrokeCover& b) { return a.cover < b.cover; });
        if (character.weakest.size() > 2)
            character.weakest.resize(2);
        const double extent = (box_max - box_min) * best_size;
        const double left = ox + sx * (u0 + best_at.x / resolution);
        const double top = oy + sy * (v0 + best_at.y / resolution);
        character.place = cv::Rect(int(left), int(top), int(sx * extent), int(sy * extent)) &
                          cv::Rect(0, 0, grey.cols, grey.rows);
        score.characters.push_back(character);
    }
    return score;
}
