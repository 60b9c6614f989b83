#pragma once

// The one way a character becomes stroke text: a glyph of the store and the
// brush curve give the "m"/"l" lines of the stroke file format. Pure.

#include "glyphs/brush_curve.h"
#include "glyphs/glyph_record.h"

#include <QString>

// The stroke file text of a glyph: one "m x y z" start line and "l x y z" point
// lines per stroke, in stroke order; x and y as stored, z the reference down
// height 85.30 less the depth at which the brush lays the point's width;
// numbers with at most two decimals, single blanks, LF line ends.
QString glyph_stroke_text(const GlyphRecord& glyph, const BrushCurve& curve);
