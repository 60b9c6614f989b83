#pragma once

// The brush's width-to-depth curve fitted to widths measured at known depths: a brush
// widens about linearly with depth on top of its tip until it lies flat, so the fit is
// that line and its flat, which keeps a single stroke's error from bending the curve.

#include "base/parsed.h"
#include "glyphs/brush_curve.h"

#include <QString>

#include <optional>
#include <vector>

struct BrushFit {
    BrushCurve curve;
    double tip = 0;        // width at depth 0
    double per_depth = 0;  // width per unit of depth
    double flat_depth = 0; // where it lies flat; past the deepest measured when unseen
    bool flat_seen = false;
    double rms = 0; // the measured widths' distance from the curve
};

// The deepest the fitted curve reaches when the measured strokes show no flat: the
// line goes on this far, as the default brush does.
constexpr double unseen_flat_depth = 10;

// Fits measured (depth, width) points, at least three at distinct depths; refused when
// the widths do not grow with depth.
Parsed<BrushFit> fit_brush_curve(const std::vector<BrushCurve::Point>& measured);

// The curve in settings.ini's [brush] form: "depth width" entries joined by ", ".
QString brush_points_text(const BrushCurve& curve);
