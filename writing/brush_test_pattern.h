#pragma once

// 画笔测试: the test pattern by which an operator measures the brush. Short
// straight strokes, one at each of a row of known depths, in the stroke file
// format, so that the writing job writes it as it writes a character.

#include <QString>

#include <vector>

// The glyph that stands for the pattern where glyphs are chosen and written (no
// built-in glyph id, no character).
constexpr int brush_test_glyph = -1;

// The depths of the pattern's strokes, from the left of the writer's view.
const std::vector<double>& brush_test_depths();

// Where the pattern's stroke at `index` runs: file x, and file y from top to bottom.
struct BrushTestStroke {
    double x;
    double y_top;
    double y_bottom;
};
BrushTestStroke brush_test_stroke(int index);

// The pattern's stroke text: one vertical stroke per depth, drawn top to bottom,
// its points at most 2 units apart, z = 85.30 less the depth.
QString brush_test_pattern();
