#pragma once

// When the arm dips its brush on a line: a pure function of the line's strokes
// and the ink figures. Without figures, before every character, as always.
// With them, before a stroke that the ink left cannot carry, always between
// strokes and never within one: a dense character may take several dips, a
// run of light ones may share one. A character dips at its start rather than
// part way when a fresh load carries it whole.

#include "planning/ink_figures.h"
#include "planning/line_ink.h"

#include <optional>
#include <vector>

// One stroke as planned.
struct StrokeInkPlan {
    bool dip_before = false;
    double mean_density = 1; // the ink it is expected to lay, area-weighted, 1 at a fresh dip
    double end_density = 1;  // at its end, the faintest
    bool dry = false;        // expected to break into streaks
    bool too_long = false;   // even a fresh dip does not carry it through
};

// A stroke of the line: character and stroke, from 0.
struct StrokeRef {
    int character = 0;
    int stroke = 0;
    bool operator==(const StrokeRef& o) const {
        return character == o.character && stroke == o.stroke;
    }
};

struct DipPlan {
    // The faintest a stroke may end, as a share of a fresh dip's density.
    static constexpr double faintest = 0.9;

    bool planned = false; // ink figures were given
    // Per character: whether it dips before it begins (also a character without
    // strokes, when nothing is planned), and its strokes.
    std::vector<bool> dip_at_start;
    std::vector<std::vector<StrokeInkPlan>> strokes;

    // Whether the arm dips before this stroke of this character.
    bool dips_before(int character, int stroke) const;
    // Whether it dips at the character's start.
    bool dips_at_start(int character) const;
    // Dips of the whole line; dips within the character (after its first stroke).
    int dips() const;
    int dips_within(int character) const;
    // Strokes that a full load does not carry: the operator is told before the start.
    std::vector<StrokeRef> too_long() const;
    // A dip before this stroke besides those planned (none when there is no such stroke).
    void dip_before(int character, int stroke);
};

// The plan of a line from its ink and the figures; a dip per character without them.
DipPlan plan_dips(const LineInk& line, const std::optional<InkFigures>& figures);
// A dip before every character, its strokes' densities predicted by the figures
// (1 throughout without them): what the line looks like without a plan.
DipPlan dip_per_character(const LineInk& line, const std::optional<InkFigures>& figures);

// Sets each stroke's expected density from the plan.
void shade_by_plan(LineInk& line, const DipPlan& plan);

// The ink a stroke lays: its path length times its width, summed over its pieces.
double stroke_area(const StrokeInk& stroke);
