#include "planning/line_ink.h"

#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A character's writing area in the arm's frame (file x 0..150, y 0..130 mapped),
// with the margin the simulator's sheet keeps around it.
constexpr double area_min_x = -80, area_max_x = 80;
constexpr double area_min_y = -440, area_max_y = -290;
constexpr double ink_margin = 10;

double distance(const PathPoint& a, const PathPoint& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                     (b.z - a.z) * (b.z - a.z));
}

// Ink of the part of a -> b that runs below the paper surface (depth > 0).
void add_piece(std::vector<InkPiece>& pieces, const PathPoint& a, const PathPoint& b,
               double surface, const BrushCurve& brush) {
    const double da = surface - a.z, db = surface - b.z;
    if (da <= 0 && db <= 0)
        return;
    double t0 = 0, t1 = 1;
    if (da <= 0)
        t0 = da / (da - db);
    else if (db <= 0)
        t1 = da / (da - db);
    const auto at = [&](double t, double& x, double& y, double& w) {
        x = a.x + (b.x - a.x) * t;
        y = a.y + (b.y - a.y) * t;
        w = brush.width_at(da + (db - da) * t);
    };
    InkPiece piece{};
    at(t0, piece.x0, piece.y0, piece.w0);
    at(t1, piece.x1, piece.y1, piece.w1);
    pieces.push_back(piece);
}

} // namespace

CharacterInk character_ink(const QString& stroke_text, const QString& down_height,
                           const BrushCurve& brush) {
    CharacterInk character;
    const std::optional<double> surface = field_number(down_height);
    for (const QString& stroke : cut_strokes(stroke_text)) {
        const StrokeParse parsed = parse_stroke(stroke, down_height);
        if (!parsed.path || !surface)
            break;
        const std::vector<PathPoint>& points = parsed.path->points;
        StrokeInk ink;
        if (!points.empty()) {
            // The brush comes down onto the start: a dot there, then each piece.
            add_piece(ink.pieces, points.front(), points.front(), *surface, brush);
            for (size_t i = 1; i < points.size(); ++i) {
                add_piece(ink.pieces, points[i - 1], points[i], *surface, brush);
                ink.path_length += distance(points[i - 1], points[i]);
            }
            const PathPoint& first = points.front();
            const PathPoint& last = points.back();
            ink.start[0] = first.x, ink.start[1] = first.y, ink.start[2] = first.z;
            ink.end[0] = last.x, ink.end[1] = last.y, ink.end[2] = last.z;
        }
        character.strokes.push_back(std::move(ink));
    }
    return character;
}

namespace {

// The ink of characters each moved along the paper by its shift.
LineInk shifted_line_ink(const std::vector<QString>& stroke_texts, const QString& down_height,
                         const std::vector<double>& shifts, const BrushCurve& brush) {
    LineInk line;
    double min_x = area_min_x, max_x = area_max_x, min_y = area_min_y, max_y = area_max_y;
    for (size_t i = 0; i < stroke_texts.size() && i < shifts.size(); ++i) {
        const double shift = shifts[i];
        CharacterInk character = character_ink(stroke_texts[i], down_height, brush);
        for (StrokeInk& stroke : character.strokes) {
            for (InkPiece& p : stroke.pieces) {
                p.y0 += shift;
                p.y1 += shift;
                for (auto [x, y, w] : {std::array<double, 3>{p.x0, p.y0, p.w0},
                                       std::array<double, 3>{p.x1, p.y1, p.w1}}) {
                    min_x = std::min(min_x, x - w / 2 - ink_margin);
                    max_x = std::max(max_x, x + w / 2 + ink_margin);
                    min_y = std::min(min_y, y - w / 2 - ink_margin);
                    max_y = std::max(max_y, y + w / 2 + ink_margin);
                }
            }
        }
        min_y = std::min(min_y, area_min_y + shift);
        max_y = std::max(max_y, area_max_y + shift);
        line.characters.push_back(std::move(character));
    }
    line.paper = QRectF(QPointF(min_x, min_y), QPointF(max_x, max_y));
    return line;
}

// Between one strip and the next in the picture.
constexpr double strip_gap = 30;

} // namespace

LineInk line_ink(const std::vector<QString>& stroke_texts, const QString& down_height,
                 double spacing, const BrushCurve& brush) {
    std::vector<double> shifts;
    for (size_t i = 0; i < stroke_texts.size(); ++i)
        shifts.push_back(spacing * static_cast<double>(i));
    return shifted_line_ink(stroke_texts, down_height, shifts, brush);
}

LineInk line_ink_at(const std::vector<QString>& stroke_texts, const QString& down_height,
                    const std::vector<double>& table_positions, const BrushCurve& brush) {
    std::vector<double> shifts;
    double strip_start = 0, furthest = 0;
    for (size_t i = 0; i < table_positions.size(); ++i) {
        if (i > 0 && table_positions[i] == 0)
            strip_start = furthest + (area_max_y - area_min_y) + strip_gap;
        shifts.push_back(strip_start + table_positions[i]);
        furthest = std::max(furthest, shifts.back());
    }
    return shifted_line_ink(stroke_texts, down_height, shifts, brush);
}
