#pragma once

#include "sheet_render.h"

#include <optional>
#include <string>
#include <vector>

namespace armsim {

// What the operator lays on the table for each strip, in the order they are
// written: a line of a couplet, a horizontal scroll, a square sheet hung
// upright or as a diamond.
enum class PaperKind { line, scroll, square, diamond };

// "line,line,scroll,diamond"; nullopt for an unknown name or an empty list.
std::optional<std::vector<PaperKind>> parse_papers(const std::string& text);

// Where a strip lies in the picture of the set.
struct HungStrip {
    PaperKind kind = PaperKind::line;
    PaperArea area;   // the paper shown, in paper coordinates
    double turn = 0;  // degrees turned clockwise to hang: scroll 90, diamond 45
    double scale = 2; // pixels per unit
    int width_px = 0; // the strip before it is turned
    int height_px = 0;
    double centre_col = 0; // where the strip's centre lies in the picture
    double centre_row = 0;

    // The picture's pixel of a point of the paper.
    void to_picture(double x, double y, double& col, double& row) const;
};

struct SetSheet {
    SheetImage image;
    std::vector<HungStrip> strips;
};

// The set as it hangs, in the writer's view: the scrolls across the top, turned
// so that their far ends are on the right; below them the lines side by side, the
// first on the right and the squares between it and the next. A strip past the
// list of papers is a line. Each strip shows one character's writing area with a
// margin, grown to hold its ink.
SetSheet render_set_sheet(const InkSheet& sheet, const std::vector<PaperKind>& papers,
                          double scale);

// One line per strip: "strip <k> <kind> turn <degrees> centre <col> <row> size <w> <h>
// area <min_x> <max_x> <min_y> <max_y> scale <pixels per unit>".
std::string strip_map_text(const SetSheet& sheet);

} // namespace armsim
