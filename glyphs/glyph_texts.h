#pragma once

// Where a glyph's stroke text comes from. A glyph is a built-in glyph id (1 to
// 115, the built-in couplets, read from their stroke files) or the code point of
// a typed character, converted from the glyph store once and kept. The store
// is opened at first need below the working directory. With a brush other than
// the default, the built-in glyphs too are converted from the store, so their
// depths follow that brush; their files serve where there is no store. One
// object serves the window and the writing job's thread.

#include "glyphs/brush_curve.h"
#include "glyphs/glyph_record.h"

#include <QMutex>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class GlyphStore;

// Whether a glyph is one of the built-in couplets' stroke files.
bool is_builtin_glyph(int glyph);

// The character a glyph writes: a typed character is its own code point; a
// built-in glyph is the character it stands for in the couplet table. Empty
// for a glyph that writes no character (the brush's test pattern).
QString glyph_character(int glyph);

// Glyphs made for a chosen set (a character at its size and place) are numbered
// from here on, past every code point.
constexpr int placed_glyph_base = 0x200000;

// A character made for a set: its stroke text and where the table stands for it.
struct PlacedText {
    char32_t character = 0;
    QString text;
    double table_position = 0;
};

class GlyphTexts {
public:
    explicit GlyphTexts(BrushCurve curve = BrushCurve::default_curve());
    ~GlyphTexts();

    // The stroke text of a glyph; throws a Failure saying why there is none.
    QString text(int glyph);
    // Whether a typed character has stroke data: in the store or, without a
    // store, among the built-in glyphs.
    bool has_strokes(char32_t character);
    // Why a glyph's stroke data cannot be used now (its record damaged or
    // unreadable, its file missing), or empty when it can. Reads the data
    // afresh and keeps nothing.
    QString damage(int glyph);
    // Why there is no store, or empty when there is one.
    QString store_problem();
    // How many characters have been converted so far.
    int conversions();
    // The glyph store's record of a character; nullopt without a store or entry.
    std::optional<GlyphRecord> record(char32_t character);
    // The characters of a chosen set, glyphs placed_glyph_base + index; they
    // replace those of the set before.
    void set_placed(std::vector<PlacedText> placed);
    // A placed glyph's character and table position; nullopt for any other glyph.
    std::optional<PlacedText> placed(int glyph);

    // A glyph's record in the store (a built-in glyph's by its character), or
    // why there is none (no store, no entry, a damaged record).
    Parsed<GlyphRecord> glyph_record(int glyph);
    // The brush the depths are made with.
    BrushCurve brush();
    // Another brush: every text asked for from now on is made with it.
    void set_brush(BrushCurve brush);

private:
    // Opens the store once; null when there is none.
    const GlyphStore* store_locked();

    QMutex mutex;
    BrushCurve curve;
    bool store_tried = false;
    std::shared_ptr<const GlyphStore> store;
    QString problem;
    std::map<int, QString> converted;
    int conversion_count = 0;
    std::vector<PlacedText> placed_texts;
};
