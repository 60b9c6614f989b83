#include "images/brush_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Line {
    double a = 0, b = 0, error = std::numeric_limits<double>::infinity();
};

// Least squares of w = a + b * min(d, knee).
Line fit_with_knee(const std::vector<BrushCurve::Point>& points, double knee) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const BrushCurve::Point& p : points) {
        const double x = std::min(p.depth, knee);
        n += 1;
        sx += x;
        sy += p.width;
        sxx += x * x;
        sxy += x * p.width;
    }
    const double det = n * sxx - sx * sx;
    Line line;
    if (det <= 1e-12)
        return line;
    line.b = (n * sxy - sx * sy) / det;
    line.a = (sy - line.b * sx) / n;
    line.error = 0;
    for (const BrushCurve::Point& p : points) {
        const double r = p.width - (line.a + line.b * std::min(p.depth, knee));
        line.error += r * r;
    }
    return line;
}

} // namespace

Parsed<BrushFit> fit_brush_curve(const std::vector<BrushCurve::Point>& measured) {
    const auto refuse = [](const QString& text) { return Parsed<BrushFit>::refused(text); };
    std::vector<BrushCurve::Point> points;
    for (const BrushCurve::Point& p : measured)
        if (std::isfinite(p.depth) && std::isfinite(p.width) && p.depth >= 0)
            points.push_back(p);
    std::sort(
        points.begin(), points.end(),
        [](const BrushCurve::Point& a, const BrushCurve::Point& b) { return a.depth < b.depth; });
    if (points.size() < 3 || points.front().depth == points.back().depth)
        return refuse(QStringLiteral("at least three widths at different depths are needed"));
    const double deepest = points.back().depth;
    // The knee searched from the second measured depth on; at the deepest, no flat is seen.
    Line best;
    double best_knee = deepest;
    const double first = points[1].depth;
    for (double knee = first; knee <= deepest + 1e-9; knee += 0.01) {
        const Line line = fit_with_knee(points, knee);
        if (line.error < best.error - 1e-12) {
            best = line;
            best_knee = knee;
        }
    }
    if (!(best.b > 0.05))
        return refuse(QStringLiteral("the widths do not grow with depth (%1 per unit)")
                          .arg(best.b, 0, 'f', 2));
    BrushFit fit{BrushCurve::default_curve()};
    fit.tip = std::max(best.a, 0.05);
    fit.per_depth = best.b;
    fit.flat_seen = best_knee < deepest - 0.25;
    fit.flat_depth = fit.flat_seen ? best_knee : std::max(deepest, unseen_flat_depth);
    fit.rms = std::sqrt(best.error / double(points.size()));
    const double top = best.a + best.b * fit.flat_depth;
    const Parsed<BrushCurve> curve =
        BrushCurve::from_points({{0.0, fit.tip}, {fit.flat_depth, std::max(top, fit.tip + 0.01)}});
    if (!curve)
        return refuse(curve.error());
    fit.curve = *curve;
    return fit;
}

QString brush_points_text(const BrushCurve& curve) {
    QStringList entries;
    for (const BrushCurve::Point& p : curve.points())
        entries << QStringLiteral("%1 %2").arg(p.depth, 0, 'f', 2).arg(p.width, 0, 'f', 2);
    return entries.join(QStringLiteral(", "));
}
