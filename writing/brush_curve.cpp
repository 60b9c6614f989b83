#include "writing/brush_curve.h"

#include <cmath>

namespace {

// The value at x on the straight line through (x0, y0) and (x1, y1).
double between(double x, double x0, double x1, double y0, double y1) {
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

} // namespace

BrushCurve BrushCurve::default_curve() {
    // Half-widths of 8 and 40 source units of the stroke-order data, doubled and
    // scaled by 120/1024 into the stroke file's units.
    return BrushCurve({{1.5, 1.875}, {5.0, 9.375}});
}

std::optional<BrushCurve> BrushCurve::from_points(std::vector<Point> points, QString* error) {
    auto refuse = [error](const QString& why) -> std::optional<BrushCurve> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (points.empty())
        return refuse(QStringLiteral("a brush curve needs at least one point"));
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        if (!std::isfinite(p.depth) || !std::isfinite(p.width))
            return refuse(QStringLiteral("point %1 of the brush curve is not finite").arg(i + 1));
        if (p.width < 0)
            return refuse(QStringLiteral("point %1 of the brush curve has a negative width")
                              .arg(i + 1));
        if (i == 0)
            continue;
        const Point& before = points[i - 1];
        if (!(p.depth > before.depth))
            return refuse(QStringLiteral("brush curve depths must increase: point %1 (%2) "
                                         "after %3")
                              .arg(i + 1)
                              .arg(p.depth)
                              .arg(before.depth));
        if (!(p.width > before.width))
            return refuse(QStringLiteral("brush curve widths must increase: point %1 (%2) "
                                         "after %3")
                              .arg(i + 1)
                              .arg(p.width)
                              .arg(before.width));
    }
    return BrushCurve(std::move(points));
}

double BrushCurve::width_at(double depth) const {
    if (depth <= curve.front().depth)
        return curve.front().width;
    for (size_t i = 1; i < curve.size(); ++i)
        if (depth <= curve[i].depth)
            return between(depth, curve[i - 1].depth, curve[i].depth, curve[i - 1].width,
                           curve[i].width);
    return curve.back().width;
}

double BrushCurve::depth_for(double width) const {
    if (width <= curve.front().width)
        return curve.front().depth;
    for (size_t i = 1; i < curve.size(); ++i)
        if (width <= curve[i].width)
            return between(width, curve[i - 1].width, curve[i].width, curve[i - 1].depth,
                           curve[i].depth);
    return curve.back().depth;
}

double BrushCurve::flat_depth() const { return curve.back().depth; }
