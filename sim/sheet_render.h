#pragma once

#include "ink_sheet.h"

#include <cstdint>
#include <vector>

namespace armsim {

// An RGB picture, 3 bytes a pixel, rows from the top.
struct SheetImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    const std::uint8_t* pixel(int column, int row) const {
        return &rgb[(std::size_t(row) * std::size_t(width) + std::size_t(column)) * 3];
    }
};

// Colours of the picture.
struct SheetColours {
    static constexpr std::uint8_t paper[3] = {248, 244, 232};
    static constexpr std::uint8_t ink[3] = {24, 22, 20};
    static constexpr std::uint8_t table[3] = {96, 92, 88}; // around and between the strips
};

// Where the strips lie in the picture: every strip spans the same paper area, so the
// far ends line up at the top.
struct SheetLayout {
    double scale = 2;            // pixels per unit
    double min_x = 0, max_x = 0; // paper x at a strip's right and left edge
    double min_y = 0, max_y = 0; // paper y at a strip's top (far) and bottom (near) edge
    double gap = 0;              // units of table between and around the strips
    std::size_t strips = 1;

    int strip_width_px() const;
    int strip_height_px() const;
    // Pixel column of a strip's left edge: the first strip is on the right.
    int strip_left_px(std::size_t strip) const;
    int image_width_px() const;
    int image_height_px() const;
};

// A rectangle of paper, in paper coordinates.
struct PaperArea {
    double min_x = 0, max_x = 0;
    double min_y = 0, max_y = 0;
};

// How dark the ink lies on each pixel of an area of paper, 0 (none) to 1 (full black:
// covered whole by a brush at full density), in the writer's view: column 0 at the area's +x edge,
// row 0 at its far (-y) edge.
class InkCoverage {
public:
    InkCoverage(const PaperArea& area, double scale);

    void draw(const InkTrace& trace);
    float at(int column, int row) const { return values_[std::size_t(row) * width_ + column]; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    PaperArea area_;
    double scale_;
    int width_;
    int height_;
    std::vector<float> values_;
};

// The area every strip covers: the writing area of one character with a margin, grown
// to hold all the ink.
SheetLayout layout_sheet(const InkSheet& sheet, double scale);

// The sheet in the writer's view: far side up, -x to the right, the strips side by side
// with the first on the right, as the lines of a couplet hang.
SheetImage render_sheet(const InkSheet& sheet, double scale);

} // namespace armsim
