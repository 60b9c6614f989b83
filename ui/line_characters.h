#pragma once

#include <QStringList>

#include <vector>

class GlyphTexts;

// The characters of a line of glyphs as the operator reads them: a set's
// placed character, else the glyph's own.
QStringList line_characters(const std::vector<int>& glyphs, GlyphTexts& texts);
