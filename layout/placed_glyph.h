#pragma once

// A character made at its place and size in a set: its points scaled about the
// box's centre, turned and moved to where the layout puts it, every point's
// depth taken again from the outline's width at that size through the brush
// curve, and the strokes led for a brush whose width lags its depth by
// `brush_lag` (layout/brush_lead.h; 0: none). Pure.

#include "glyphs/brush_curve.h"
#include "glyphs/glyph_record.h"
#include "layout/set_layout.h"

#include <QString>

#include <optional>

struct PlacedGlyph {
    QString stroke_text;
    // Somewhere the outline at this size is wider than the brush lies flat:
    // the character will be thinner there than its form.
    bool thinner = false;
};

// From the glyph store's record: the outline's widths as stored.
PlacedGlyph place_glyph(const GlyphRecord& glyph, const PlacedCharacter& where,
                        const BrushCurve& curve, double brush_lag);

// From stroke text made with `curve` (a built-in stroke file): each point's
// width read back through the curve. A width the curve lies flat at is known
// only as at least the flat width, so none is told as thinner.
// Nullopt when a line does not read as "m|l x y z".
std::optional<PlacedGlyph> place_stroke_text(const QString& text, const PlacedCharacter& where,
                                             const BrushCurve& curve, double brush_lag);
