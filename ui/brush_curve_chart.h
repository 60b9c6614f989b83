#pragma once

// The brush's width against depth drawn for the operator: the widths measured on the
// test pattern as points, the fitted curve and the curve in use today.

#include "glyphs/brush_curve.h"

#include <QWidget>

#include <optional>
#include <vector>

class BrushCurveChart : public QWidget {
    Q_OBJECT
public:
    explicit BrushCurveChart(QWidget* parent = nullptr);

    void show_curves(const BrushCurve& today, const std::vector<BrushCurve::Point>& measured,
                     const std::optional<BrushCurve>& fitted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BrushCurve today = BrushCurve::default_curve();
    std::vector<BrushCurve::Point> measured;
    std::optional<BrushCurve> fitted;
};
