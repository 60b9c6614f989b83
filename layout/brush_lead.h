#pragma once

// A round brush's width follows its depth with a lag: over every unit the handle
// travels on the paper (along all three axes, pressing down included) the width
// closes 1 - 1/e of its way to the width the brush holds at that depth, and it
// comes onto the paper with the width of its tip. Written as the outline asks, a
// stroke starts narrow, its swellings come late and its tapering ends run wide;
// the shorter the strokes against the lag, the more of them. The lead plans each
// stroke's depths so the lagging width follows the outline: a press at the
// stroke's start, and along the stroke every width asked ahead of time by the lag
// times the width's slope. Pure.

#include "base/parsed.h"
#include "glyphs/brush_curve.h"
#include "glyphs/glyph_record.h"

#include <QString>

// The lag of the brush armsim writes with and the controller's default brush
// ([brush] lag), in units of travel.
constexpr double default_brush_lag = 1;
// A lag beyond this is a typing error (10 for 1.0), not a brush.
constexpr double brush_max_lag = 20;

// [brush] lag as written: empty gives the default; 0 leads nothing. Refused, in
// words for the log, for a value that is no number from 0 to
// brush_max_lag.
Parsed<double> brush_lag_from_setting(const QString& text);

// The lead below which no point is put in at a slope's corner, in units of width:
// a few of the steps the stroke text's hundredths of depth tell apart (0.012 of
// width on the default brush).
constexpr double lead_slope_step = 0.05;

// The width the brush must hold at each point of a stroke (its point widths, held
// through `curve`) so that a brush lagging by `lag` lays the stroke's widths.
// - The start: where the lag leaves the width short of the first point's after the
//   brush has come down onto it, a press first, straight down to where the lagging
//   width reaches it on rising again to the first point's depth; the width grows
//   throughout, so (as the lag is modelled here) no ink lies beyond the first
//   point's width.
// - Along the stroke: each width plus the lag times the width's slope on the way
//   to it (the inverse of the lag). Where the slope changes by more than
//   lead_slope_step of lead, a point shortly after the corner (a tenth of the lag,
//   at most a quarter of the way on) carries the next slope's lead.
// - Every width held stays within the curve, no deeper than it lies flat, and no
//   shallower than half the point's own depth: a lead never lifts the brush off the
//   paper.
// A lag of 0 changes nothing; a stroke of one point gets only its press.
GlyphStroke lead_stroke(const GlyphStroke& stroke, const BrushCurve& curve, double lag);
GlyphRecord lead_strokes(const GlyphRecord& glyph, const BrushCurve& curve, double lag);
