#include "planning/depth_checks.h"

#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"

#include <algorithm>

namespace {

// Depths are written in hundredths: one rounded to them up to the bound is not past it.
bool past(double depth, double bound) {
    return depth - bound > 0.005;
}

} // namespace

bool down_height_drop_needs_question(double taught, double wanted) {
    return taught - wanted > down_height_drop_limit;
}

double brush_flat_depth() {
    // The brush the arm carries, which the default curve describes; a curve of
    // the operator's own is checked against it, not taken as its measure.
    return BrushCurve::default_curve().flat_depth();
}

double depth_bound(double margin) {
    return brush_flat_depth() + margin;
}

std::optional<DepthExcess> curve_depth_excess(const BrushCurve& curve, double bound) {
    const double deepest = curve.flat_depth();
    if (!past(deepest, bound))
        return std::nullopt;
    return DepthExcess{DepthExcess::Source::brush_curve, -1, deepest, bound};
}

std::optional<DepthExcess> line_depth_excess(const std::vector<QString>& stroke_texts,
                                             const QString& down_height_text, double bound) {
    const std::optional<double> down = field_number(down_height_text);
    if (!down)
        return std::nullopt;
    for (size_t i = 0; i < stroke_texts.size(); ++i) {
        std::optional<double> deepest;
        for (const QString& stroke : cut_strokes(stroke_texts[i])) {
            const StrokeParse parsed = parse_stroke(stroke, down_height_text);
            if (!parsed.path)
                continue;
            for (const PathPoint& point : parsed.path->points)
                deepest = std::max(deepest.value_or(*down - point.z), *down - point.z);
        }
        if (deepest && past(*deepest, bound))
            return DepthExcess{DepthExcess::Source::stroke_point, int(i), *deepest, bound};
    }
    return std::nullopt;
}

std::optional<DepthExcess> depth_excess(const std::vector<QString>& stroke_texts,
                                        const BrushCurve& curve, const QString& down_height_text,
                                        double margin) {
    const double bound = depth_bound(margin);
    if (std::optional<DepthExcess> excess = curve_depth_excess(curve, bound))
        return excess;
    return line_depth_excess(stroke_texts, down_height_text, bound);
}
