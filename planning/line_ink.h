#pragma once

// Where a line's ink will lie on paper, worked out from the stroke texts that
// are sent: the paths as the stroke parser maps them, the brush width from
// the controller's brush curve, and the paper carried by the sliding table.
// Paper coordinates are the arm's x and y with the table at zero, so the
// character at table position p lies p further along +y (the near side).

#include "glyphs/brush_curve.h"

#include <QRectF>
#include <QString>

#include <vector>

// One straight piece of ink; the width changes linearly along it. A piece whose
// ends coincide is a dot.
struct InkPiece {
    double x0, y0, w0;
    double x1, y1, w1;
};

// One stroke as the arm will draw it: the ink it leaves, the length of its path
// and where it starts and ends in the arm's frame (for the travel between strokes).
struct StrokeInk {
    std::vector<InkPiece> pieces;
    double path_length = 0;
    double start[3] = {0, 0, 0};
    double end[3] = {0, 0, 0};
    double density = 1; // how dark it is expected to lie, 1 at a fresh dip
};

// The strokes of one character that go out: a stroke that does not parse ends
// the character there, as sending it does.
struct CharacterInk {
    std::vector<StrokeInk> strokes;
};

struct LineInk {
    std::vector<CharacterInk> characters;
    // The paper the strip covers: each character's writing area with a margin,
    // grown to hold all the ink.
    QRectF paper;
};

// The ink of a line: one stroke-file text per character, in writing order;
// character i lies at table position spacing × i.
LineInk line_ink(const std::vector<QString>& stroke_texts, const QString& down_height,
                 double spacing, const BrushCurve& brush);

// The same with each character at its own table position (a set's characters);
// a character at position 0 after others begins the next strip of paper,
// shown below the strip before.
LineInk line_ink_at(const std::vector<QString>& stroke_texts, const QString& down_height,
                    const std::vector<double>& table_positions, const BrushCurve& brush);

// The ink of one character (at table position 0).
CharacterInk character_ink(const QString& stroke_text, const QString& down_height,
                           const BrushCurve& brush);
