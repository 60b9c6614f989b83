#include "glyphs/brush_curve.h"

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

BrushSetting BrushCurve::read_setting(const QStringList& entries) {
    using Reason = BrushSettingRefusal::Reason;
    BrushSetting setting;
    std::vector<Point> points;
    auto refuse = [&](Reason reason, const QString& entry, double value, double limit) {
        setting.refusal = {reason, int(points.size()) + 1, entry, value, limit};
        return setting;
    };
    for (const QString& entry : entries) {
        const QString text = entry.simplified();
        if (text.isEmpty())
            continue;
        const QStringList numbers = text.split(QLatin1Char(' '));
        bool depth_ok = false, width_ok = false;
        const double depth = numbers.value(0).toDouble(&depth_ok);
        const double width = numbers.value(1).toDouble(&width_ok);
        if (numbers.size() != 2 || !depth_ok || !width_ok || !std::isfinite(depth) ||
            !std::isfinite(width))
            return refuse(Reason::not_two_numbers, text, 0, 0);
        if (depth < 0)
            return refuse(Reason::negative_depth, text, depth, 0);
        if (width <= 0)
            return refuse(Reason::width_not_positive, text, width, 0);
        if (depth > brush_max_depth)
            return refuse(Reason::too_deep, text, depth, brush_max_depth);
        if (width > brush_max_width)
            return refuse(Reason::too_wide, text, width, brush_max_width);
        if (!points.empty() && depth <= points.back().depth)
            return refuse(Reason::depth_not_increasing, text, depth, points.back().depth);
        if (!points.empty() && width <= points.back().width)
            return refuse(Reason::width_not_increasing, text, width, points.back().width);
        points.push_back({depth, width});
    }
    if (points.empty()) {
        setting.curve = default_curve();
        return setting;
    }
    if (points.size() < 2) {
        setting.refusal = {Reason::too_few_points, 0, QString(), 0, 0};
        return setting;
    }
    setting.curve = BrushCurve(std::move(points));
    return setting;
}

Parsed<BrushCurve> BrushCurve::from_setting(const QStringList& entries) {
    BrushSetting setting = read_setting(entries);
    if (!setting.curve)
        return Parsed<BrushCurve>::refused(describe_brush_refusal(setting.refusal));
    return std::move(*setting.curve);
}

QString describe_brush_refusal(const BrushSettingRefusal& refusal) {
    using Reason = BrushSettingRefusal::Reason;
    const QString point = QStringLiteral("point %1 \"%2\"").arg(refusal.point).arg(refusal.entry);
    switch (refusal.reason) {
    case Reason::not_two_numbers:
        return QStringLiteral("%1 is not two numbers, depth and width").arg(point);
    case Reason::negative_depth:
        return QStringLiteral("%1 has a negative depth").arg(point);
    case Reason::width_not_positive:
        return QStringLiteral("%1 has no width").arg(point);
    case Reason::too_deep:
        return QStringLiteral("%1 is %2 deep, past the %3 a brush is pressed")
            .arg(point)
            .arg(refusal.value)
            .arg(refusal.limit);
    case Reason::too_wide:
        return QStringLiteral("%1 is %2 wide, past the %3 a brush lays")
            .arg(point)
            .arg(refusal.value)
            .arg(refusal.limit);
    case Reason::depth_not_increasing:
        return QStringLiteral("%1: depths must increase, %2 after %3")
            .arg(point)
            .arg(refusal.value)
            .arg(refusal.limit);
    case Reason::width_not_increasing:
        return QStringLiteral("%1: widths must increase, %2 after %3")
            .arg(point)
            .arg(refusal.value)
            .arg(refusal.limit);
    case Reason::too_few_points:
        break;
    }
    return QStringLiteral("a brush curve needs at least two points");
}

Parsed<BrushCurve> BrushCurve::from_points(std::vector<Point> points) {
    auto refuse = [](const QString& why) { return Parsed<BrushCurve>::refused(why); };
    if (points.empty())
        return refuse(QStringLiteral("a brush curve needs at least one point"));
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        if (!std::isfinite(p.depth) || !std::isfinite(p.width))
            return refuse(QStringLiteral("point %1 of the brush curve is not finite").arg(i + 1));
        if (p.width < 0)
            return refuse(
                QStringLiteral("point %1 of the brush curve has a negative width").arg(i + 1));
        if (p.depth < 0 || p.depth > brush_max_depth || p.width > brush_max_width)
            return refuse(QStringLiteral("point %1 of the brush curve (%2, %3) lies beyond depths "
                                         "0 to %4 and widths up to %5")
                              .arg(i + 1)
                              .arg(p.depth)
                              .arg(p.width)
                              .arg(brush_max_depth)
                              .arg(brush_max_width));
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
