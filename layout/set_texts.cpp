#include "layout/set_texts.h"

#include "layout/placed_glyph.h"

namespace {

QString text_of(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

void add_once(QStringList& list, char32_t c) {
    if (!list.contains(text_of(c)))
        list << text_of(c);
}

} // namespace

SetTexts make_set_texts(const SetLayout& layout, const SetTextSources& sources,
                        const BrushCurve& curve, double brush_lag) {
    SetTexts out;
    for (const PlacedCharacter& c : layout.characters) {
        std::optional<PlacedGlyph> made;
        if (const std::optional<GlyphRecord> record =
                sources.record ? sources.record(c.character) : std::nullopt)
            made = place_glyph(*record, c, curve, brush_lag);
        else if (const std::optional<QString> text =
                     sources.stroke_text ? sources.stroke_text(c.character) : std::nullopt)
            made = place_stroke_text(*text, c, curve, brush_lag);
        if (!made) {
            add_once(out.missing, c.character);
            continue;
        }
        if (made->thinner)
            add_once(out.thinner, c.character);
        out.placed.push_back(PlacedText{c.character, made->stroke_text, c.table_position});
    }
    return out;
}
