#pragma once

// 画笔测试: the test pattern by which an operator measures the brush. Short
// straight strokes, one at each of a row of known depths, and below them one
// long stroke written on a fresh dip, in the stroke file format, so that the
// writing job writes it as it writes a character. The short strokes show the
// width at each depth; the long one how the ink fades as the load runs out.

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

// The long stroke: a serpentine of level rows below the short strokes, from the
// top row's left end, each row joined to the next at alternate ends. File units.
struct BrushTestLongStroke {
    double depth;
    double x_left, x_right;
    std::vector<double> rows; // file y of each row, from the top
    // Its centre line, corner by corner, in file units.
    std::vector<std::pair<double, double>> corners() const;
};
const BrushTestLongStroke& brush_test_long_stroke();
// The long stroke's place among the pattern's strokes (after the short ones).
int brush_test_long_stroke_index();

// The pattern's stroke text: one vertical stroke per depth, drawn top to bottom,
// then the long stroke; points at most 2 units apart, z = 85.30 less the depth.
QString brush_test_pattern();
