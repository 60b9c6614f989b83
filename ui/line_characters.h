#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class GlyphTexts;

// The characters of a line of glyphs as the operator reads them: a set's
// placed character, else the glyph's own.
QStringList line_characters(const std::vector<int>& glyphs, GlyphTexts& texts);

// The stroke text of each glyph of a line, in order; empty for a glyph that has
// none (it has no strokes: the job stops at it).
std::vector<QString> line_stroke_texts(const std::vector<int>& glyphs, GlyphTexts& texts);
