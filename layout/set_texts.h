#pragma once

// The stroke text of every character of a laid-out set, each made at its size
// and place, and which of them the brush will write thinner than their form.
// Pure: where a character's record or stroke text comes from is given.

#include "glyphs/brush_curve.h"
#include "glyphs/glyph_record.h"
#include "glyphs/glyph_texts.h"
#include "layout/set_layout.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct SetTextSources {
    // The glyph store's record of a character, when there is one.
    std::function<std::optional<GlyphRecord>(char32_t)> record;
    // Else its full-size stroke text (a built-in stroke file), when there is one.
    std::function<std::optional<QString>(char32_t)> stroke_text;
};

struct SetTexts {
    std::vector<PlacedText> placed; // in writing order, as SetLayout::characters
    QStringList thinner;            // characters thinner than their form, each once
    QStringList missing;            // characters without stroke data, each once
};

// Each character led for a brush whose width lags its depth by `brush_lag`.
SetTexts make_set_texts(const SetLayout& layout, const SetTextSources& sources,
                        const BrushCurve& curve, double brush_lag);
