#include "ui/brush_curve_chart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double max_depth = 10;
const QColor today_colour(150, 150, 150);
const QColor fitted_colour(200, 40, 30);
const QColor measured_colour(20, 60, 160);

} // namespace

BrushCurveChart::BrushCurveChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(420, 300);
}

void BrushCurveChart::show_curves(const BrushCurve& now,
                                  const std::vector<BrushCurve::Point>& points,
                                  const std::optional<BrushCurve>& fit) {
    today = now;
    measured = points;
    fitted = fit;
    update();
}

void BrushCurveChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(252, 250, 245));
    double max_width = std::max(today.width_at(max_depth), 4.0);
    if (fitted)
        max_width = std::max(max_width, fitted->width_at(max_depth));
    for (const BrushCurve::Point& p : measured)
        max_width = std::max(max_width, p.width);
    max_width = std::ceil(max_width / 2 + 0.5) * 2;
    const QRectF plot(48, 14, width() - 64, height() - 56);
    const auto at = [&](double depth, double w) {
        return QPointF(plot.left() + plot.width() * depth / max_depth,
                       plot.bottom() - plot.height() * w / max_width);
    };
    // Axes with a grid every 2 units.
    painter.setPen(QColor(225, 222, 215));
    for (double d = 0; d <= max_depth; d += 2)
        painter.drawLine(at(d, 0), at(d, max_width));
    for (double w = 0; w <= max_width; w += 2)
        painter.drawLine(at(0, w), at(max_depth, w));
    painter.setPen(Qt::black);
    painter.drawLine(at(0, 0), at(max_depth, 0));
    painter.drawLine(at(0, 0), at(0, max_width));
    for (double d = 0; d <= max_depth; d += 2)
        painter.drawText(QRectF(at(d, 0) + QPointF(-15, 4), QSizeF(30, 16)), Qt::AlignCenter,
                         QString::number(d));
    for (double w = 0; w <= max_width; w += 2)
        painter.drawText(QRectF(at(0, w) + QPointF(-40, -8), QSizeF(34, 16)),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(w));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 20, plot.width(), 18), Qt::AlignCenter,
                     QStringLiteral("下压深度"));
    painter.save();
    painter.translate(12, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-60, -10, 120, 20), Qt::AlignCenter, QStringLiteral("笔画宽度"));
    painter.restore();

    const auto draw_curve = [&](const BrushCurve& curve, const QColor& colour, Qt::PenStyle style) {
        QPainterPath path(at(0, curve.width_at(0)));
        for (double d = 0.05; d <= max_depth + 1e-9; d += 0.05)
            path.lineTo(at(d, curve.width_at(d)));
        painter.setPen(QPen(colour, 2, style));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    draw_curve(today, today_colour, Qt::DashLine);
    if (fitted)
        draw_curve(*fitted, fitted_colour, Qt::SolidLine);
    painter.setPen(Qt::NoPen);
    painter.setBrush(measured_colour);
    for (const BrushCurve::Point& p : measured)
        painter.drawEllipse(at(p.depth, p.width), 4, 4);

    // The legend.
    const QPointF legend = plot.topLeft() + QPointF(12, 8);
    const auto entry = [&](int row, const QColor& colour, Qt::PenStyle style, const QString& text,
                           bool dot) {
        const QPointF y = legend + QPointF(0, 18 * row);
        if (dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(y + QPointF(12, 0), 4, 4);
        } else {
            painter.setPen(QPen(colour, 2, style));
            painter.drawLine(y, y + QPointF(24, 0));
        }
        painter.setPen(Qt::black);
        painter.drawText(y + QPointF(32, 5), text);
    };
    entry(0, measured_colour, Qt::SolidLine, QStringLiteral("测得宽度"), true);
    entry(1, fitted_colour, Qt::SolidLine, QStringLiteral("拟合曲线"), false);
    entry(2, today_colour, Qt::DashLine, QStringLiteral("当前曲线"), false);
}
