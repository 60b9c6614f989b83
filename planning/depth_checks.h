#pragma once

// How deep the brush may go, checked before anything moves: a down height
// taught far below the last one, and stroke points or a brush curve that
// would press deeper below the down height than the brush can bear.

#include "glyphs/brush_curve.h"

#include <QString>

#include <optional>
#include <vector>

// A down height more than this below the last taught one is confirmed first.
constexpr double down_height_drop_limit = 15;

// Whether taking `wanted` as the down height, `taught` being the last one
// taught, needs the operator's confirmation.
bool down_height_drop_needs_question(double taught, double wanted);

// The depth the arm's brush lies flat at: pressing deeper widens the ink no further.
double brush_flat_depth();

// How far below the down height a point may press: the brush's flat depth plus `margin`.
double depth_bound(double margin);

// The first thing that would press deeper than the bound.
struct DepthExcess {
    enum class Source {
        brush_curve,  // a point of the brush curve: every glyph made with it may go as deep
        stroke_point, // a point of a character's stroke text
    };
    Source source = Source::stroke_point;
    int character = -1; // the character's index in the line (stroke points)
    double depth = 0;   // the deepest it goes below the down height
    double bound = 0;
};

// The brush curve's deepest point, when it lies beyond `bound`.
std::optional<DepthExcess> curve_depth_excess(const BrushCurve& curve, double bound);

// The first character of the line (its stroke texts in order) with a point
// deeper than `bound` below the down height, with that character's deepest
// point. Strokes that do not parse are left to the writing job, which stops
// at them.
std::optional<DepthExcess> line_depth_excess(const std::vector<QString>& stroke_texts,
                                             const QString& down_height_text, double bound);

// Both, the curve first, against the bound for `margin`.
std::optional<DepthExcess> depth_excess(const std::vector<QString>& stroke_texts,
                                        const BrushCurve& curve, const QString& down_height_text,
                                        double margin);
