#pragma once

namespace armsim {

// A round calligraphy brush pressed onto paper, after the dynamic brush model of
// S. Wang, J. Chen, X. Deng, S. Hutchinson and F. Dellaert (IROS 2020, sim/README.md):
// the footprint widens by about 1.19 units per unit of pressing depth on top of a fine
// tip, until the brush lies flat; its width follows the depth with a lag, as the
// bristles take some travel to spread and to gather again; and its tip trails behind
// the handle, so the footprint is a teardrop along the motion. The defaults are the
// medium brush armsim writes with unless told otherwise; the values are the same for
// every character.
struct Brush {
    double tip_width = 0.4;      // the tip just touching the paper
    double per_depth = 1.19;     // width per unit of pressing depth
    double flat_width = 12;      // pressed flat: no wider with more depth
    double lag = 1.0;            // travel over which the width closes 63 % of its way
                                 // to the depth's width
    double drag_per_depth = 1.0; // how far the tip trails behind the handle, at most,
                                 // per unit of depth

    // The width of the footprint held long enough at this depth (0 above the paper).
    double width(double depth) const;
    // The depth from which on the brush lies flat.
    double flat_depth() const { return (flat_width - tip_width) / per_depth; }
    // Empty when the values make a brush; else what is wrong with them.
    const char* problem() const;
};

// Where the brush leaves ink at one moment, in paper coordinates: a disc of the width
// under the handle, and the tail tapering from it to the trailing tip.
struct Footprint {
    double x = 0, y = 0, width = 0;
    double tip_x = 0, tip_y = 0;
};

// The brush while it stays on the paper: its lagging width and its trailing tip.
class BrushOnPaper {
public:
    explicit BrushOnPaper(Brush brush = {}) : brush_(brush) {}

    bool on_paper() const { return on_paper_; }
    // The brush comes onto the paper here: the width of its tip at this depth, the tip
    // right under the handle.
    void touch(double x, double y, double depth);
    // The handle has travelled `travel` units (along all three axes) to (x, y) at this
    // depth: the width moves toward the depth's width, the tip is drawn after the handle.
    Footprint move_to(double x, double y, double depth, double travel);
    void lift() { on_paper_ = false; }
    const Footprint& footprint() const { return now_; }
    const Brush& brush() const { return brush_; }

private:
    Brush brush_;
    bool on_paper_ = false;
    Footprint now_;
};

} // namespace armsim
