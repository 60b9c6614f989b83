#include "writing/brush_curve.h"

#include <cmath>

namespace {

// The value at x on the straight line through (x0, y0) and (x1, y1).
double between(double x, double x0, double x1, double y0, double y1) {
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

} // namespace

BrushCurve BrushCurve::default_curve() {
    // armsim's brush (sim/README.md): a 0.4 tip, 1.19 units of width per unit of
    // depth, flat at 12 units (from 9.75 deep on).
    constexpr double tip = 0.4, per_depth = 1.19, flat = 12;
    return BrushCurve({{0.0, tip}, {(flat - tip) / per_depth, flat}});
}

std::optional<BrushCurve> BrushCurve::from_setting(const QStringList& entries, QString* error) {
    auto refuse = [error](const QString& why) -> std::optional<BrushCurve> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::vector<Point> points;
    for (const QString& entry : entries) {
        const QString text = entry.simplified();
        if (text.isEmpty())
            continue;
        const QStringList numbers = text.split(QLatin1Char(' '));
        bool depth_ok = false, width_ok = false;
        const double depth = numbers.value(0).toDouble(&depth_ok);
        const double width = numbers.value(1).toDouble(&width_ok);
        const int n = int(points.size()) + 1;
        if (numbers.size() != 2 || !depth_ok || !width_ok || !std::isfinite(depth) ||
            !std::isfinite(width))
            return refuse(QStringLiteral("第%1点“%2”不是“深度 宽度”两个数").arg(n).arg(text));
        if (depth < 0 || width <= 0)
            return refuse(QStringLiteral("第%1点“%2”：深度不能为负，宽度须大于0").arg(n).arg(text));
        if (!points.empty() && depth <= points.back().depth)
            return refuse(QStringLiteral("第%1点的深度%2不大于前一点的%3：深度须逐点增加")
                              .arg(n)
                              .arg(depth)
                              .arg(points.back().depth));
        if (!points.empty() && width <= points.back().width)
            return refuse(QStringLiteral("第%1点的宽度%2不大于前一点的%3：宽度须随深度增加")
                              .arg(n)
                              .arg(width)
                              .arg(points.back().width));
        points.push_back({depth, width});
    }
    if (points.empty())
        return default_curve();
    if (points.size() < 2)
        return refuse(QStringLiteral("至少需要两个点"));
    return from_points(std::move(points), error);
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
            return refuse(
                QStringLiteral("point %1 of the brush curve has a negative width").arg(i + 1));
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

double BrushCurve::flat_depth() const {
    return curve.back().depth;
}
