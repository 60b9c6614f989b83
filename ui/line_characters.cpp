#include "ui/line_characters.h"

#include "glyphs/glyph_texts.h"

QStringList line_characters(const std::vector<int>& glyphs, GlyphTexts& texts) {
    QStringList characters;
    for (const int id : glyphs) {
        const std::optional<PlacedText> placed = texts.placed(id);
        characters << (placed ? QString::fromUcs4(&placed->character, 1) : glyph_character(id));
    }
    return characters;
}
