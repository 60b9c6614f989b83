#include "layout/brush_lead.h"

#include <algorithm>
#include <cmath>

Parsed<double> brush_lag_from_setting(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty())
        return default_brush_lag;
    bool ok = false;
    const double lag = value.toDouble(&ok);
    if (ok && std::isfinite(lag) && lag >= 0 && lag <= brush_max_lag)
        return lag;
    return Parsed<double>::refused(QStringLiteral("[brush] lag \"%1\" is no number from 0 to %2")
                                       .arg(value.left(40))
                                       .arg(brush_max_lag));
}

namespace {

// A point of a stroke in arm units: where it lies, how deep the brush presses and
// the width it holds there.
struct Held {
    double x = 0, y = 0, depth = 0, width = 0;
};

// The brush's width after it comes onto the paper, straight down to `press` and up
// again to `depth`, in steps small against any lag.
double width_after_press(const BrushCurve& curve, double lag, double press, double depth) {
    const double step = std::min(0.005, lag / 20);
    double width = curve.width_at(0);
    auto travel = [&](double from, double to) {
        const int steps = std::max(1, int(std::ceil(std::abs(to - from) / step)));
        // Every step is as long, so each keeps the same share of the way left.
        const double keep = std::exp(-std::abs(to - from) / steps / lag);
        for (int k = 1; k <= steps; ++k) {
            const double held = curve.width_at(from + (to - from) * k / steps);
            width = held + (width - held) * keep;
        }
    };
    travel(0, press);
    travel(press, depth);
    return width;
}

// The depth of the press before a stroke that starts at `depth`: the lagging width
// reaches the start's width as the brush rises back to it. Deeper than the start
// only where that is short; at most where the brush lies flat.
double press_depth(const BrushCurve& curve, double lag, double depth) {
    const double want = curve.width_at(depth);
    double low = depth, high = curve.flat_depth();
    if (width_after_press(curve, lag, low, depth) >= want - 1e-6)
        return depth;
    if (width_after_press(curve, lag, high, depth) <= want)
        return high;
    for (int k = 0; k < 40; ++k) {
        const double middle = (low + high) / 2;
        (width_after_press(curve, lag, middle, depth) < want ? low : high) = middle;
    }
    return low;
}

GlyphPoint to_glyph(double x, double y, double width) {
    return GlyphPoint{int(std::lround(x * glyph_xy_unit)), int(std::lround(y * glyph_xy_unit)),
                      int(std::lround(width * glyph_width_unit))};
}

} // namespace

GlyphStroke lead_stroke(const GlyphStroke& stroke, const BrushCurve& curve, double lag) {
    if (!(lag > 0) || stroke.empty())
        return stroke;
    std::vector<Held> points;
    for (const GlyphPoint& p : stroke) {
        const double depth = curve.depth_for(double(p.width) / glyph_width_unit);
        points.push_back(Held{double(p.x) / glyph_xy_unit, double(p.y) / glyph_xy_unit, depth,
                              curve.width_at(depth)});
    }
    const std::size_t n = points.size();
    // The travel of each piece and the slope of the width along it.
    std::vector<double> length(n, 0), slope(n, 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Held &a = points[i], &b = points[i + 1];
        length[i] = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                              (b.depth - a.depth) * (b.depth - a.depth));
        slope[i] = length[i] > 0 ? (b.width - a.width) / length[i] : 0;
    }
    const double flat = curve.width_at(curve.flat_depth());
    auto led = [&](double width, double depth, double lead) {
        return std::clamp(width + lead, curve.width_at(depth / 2), flat);
    };

    GlyphStroke out;
    const Held& first = points.front();
    const double press = press_depth(curve, lag, first.depth);
    if (press > first.depth + 0.005)
        out.push_back(to_glyph(first.x, first.y, curve.width_at(press)));
    out.push_back(to_glyph(first.x, first.y, first.width));
    for (std::size_t i = 1; i < n; ++i) {
        const Held& p = points[i];
        const double in = slope[i - 1];
        out.push_back(to_glyph(p.x, p.y, led(p.width, p.depth, lag * in)));
        if (i + 1 == n || length[i] <= 0 || lag * std::abs(slope[i] - in) <= lead_slope_step)
            continue;
        const Held& next = points[i + 1];
        const double f = std::min(0.1 * lag, length[i] / 4) / length[i];
        const double depth = p.depth + (next.depth - p.depth) * f;
        const double width = p.width + (next.width - p.width) * f;
        out.push_back(to_glyph(p.x + (next.x - p.x) * f, p.y + (next.y - p.y) * f,
                               led(width, depth, lag * slope[i])));
    }
    return out;
}

GlyphRecord lead_strokes(const GlyphRecord& glyph, const BrushCurve& curve, double lag) {
    GlyphRecord out = glyph;
    for (GlyphStroke& stroke : out.strokes)
        stroke = lead_stroke(stroke, curve, lag);
    return out;
}
