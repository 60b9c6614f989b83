#include "ui/line_characters.h"

#include "base/guarded.h"
#include "glyphs/glyph_texts.h"

QStringList line_characters(const std::vector<int>& glyphs, GlyphTexts& texts) {
    QStringList characters;
    for (const int id : glyphs) {
        const std::optional<PlacedText> placed = texts.placed(id);
        characters << (placed ? QString::fromUcs4(&placed->character, 1) : glyph_character(id));
    }
    return characters;
}

std::vector<QString> line_stroke_texts(const std::vector<int>& glyphs, GlyphTexts& texts) {
    std::vector<QString> strokes;
    for (const int id : glyphs) {
        QString text;
        run_guarded([&] { text = texts.text(id); });
        strokes.push_back(text);
    }
    return strokes;
}
