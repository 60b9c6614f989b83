#pragma once

#include "arm_motion.h"
#include "brush.h"
#include "brush_ink.h"

#include <cstddef>
#include <vector>

namespace armsim {

// One piece of ink on a strip, in paper coordinates (the arm's x and y with the
// sliding table at 0): the discs swept from one end to the other, their width changing
// linearly (a footprint's tail is a piece that narrows to nothing).
struct InkTrace {
    double x0, y0, w0;
    double x1, y1, w1;
    float density = 1; // how dark the ink lies, by the brush's load
    bool dry = false;  // the bristles parted: broken streaks along the trace
};

// The part of a move that runs below the paper surface, as fractions of the move
// (0 at its start, 1 at its end); empty when t0 >= t1.
struct BelowPaper {
    double t0 = 0;
    double t1 = 0;
    bool empty() const { return t0 >= t1; }
};
BelowPaper below_paper(const Move& move, double paper_z);

// The paper under the brush: one strip per line of a couplet. The sliding table
// carries the paper along -y by its position, so the brush at arm y touches the paper
// at y + position, and a line's characters form one column from the far end.
class InkSheet {
public:
    // Strips kept: five couplets. A simulator that writes all day keeps its picture and
    // its memory bounded; the oldest strip goes when a further one begins.
    static constexpr std::size_t max_strips = 10;

    explicit InkSheet(double paper_z, InkFigures ink = {}, Brush brush = {})
        : paper_z_(paper_z), brush_(brush), ink_(ink) {}

    // A character begins (a path numbered 1). At table position 0 after other
    // characters it is the first of a new line, on a new strip.
    void begin_character(double table_position);

    // Leaves the brush's footprints wherever the move runs below the paper surface.
    void ink(const Move& move, double table_position);

    // The brush has been dipped: full of ink again.
    void dip() { ink_.dip(); }
    const BrushInk& brush_ink() const { return ink_; }

    // Ink is laid in pieces of at most this much travel, so that the lagging width is
    // followed closely.
    static constexpr double piece = 0.5;

    std::size_t strip_count() const { return strips_.size(); }
    const std::vector<InkTrace>& traces(std::size_t strip) const { return strips_[strip].traces; }

private:
    struct Strip {
        std::vector<InkTrace> traces;
        int characters = 0;
    };
    Strip& current();
    void add(const Footprint& from, const Footprint& to);

    double paper_z_;
    BrushOnPaper brush_;
    BrushInk ink_;
    std::vector<Strip> strips_;
};

} // namespace armsim
