#pragma once

// Where a glyph's stroke text comes from. A glyph is a built-in glyph id (1 to
// 115, the built-in couplets, read from their stroke files) or the code point of
// a typed character, converted from the glyph store once and kept. The store
// is opened at first need below the working directory. One object serves the
// window and the writing job's thread.

#include "writing/brush_curve.h"

#include <QMutex>
#include <QString>

#include <map>
#include <memory>

class GlyphStore;

// Whether a glyph is one of the built-in couplets' stroke files.
bool is_builtin_glyph(int glyph);

// The character a glyph writes: a typed character is its own code point; a
// built-in glyph is the character it stands for in the couplet table. Empty
// for a glyph that writes no character (the brush's test pattern).
QString glyph_character(int glyph);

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
    // The brush the depths are made with.
    const BrushCurve& brush() const { return curve; }

private:
    // Opens the store once; null when there is none.
    const GlyphStore* store_locked();

    QMutex mutex;
    const BrushCurve curve;
    bool store_tried = false;
    std::unique_ptr<GlyphStore> store;
    QString problem;
    std::map<int, QString> converted;
    int conversion_count = 0;
};
