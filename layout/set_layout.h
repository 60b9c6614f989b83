#pragma once

// Where every character of a couplet set lies, as calligraphers lay it out:
// the upper line (hung on the right) and the lower line, each a column on its
// own strip; the horizontal scroll (横批), its characters turned on a strip
// that lies along the table so that, hung across, they stand upright and read
// from the right; the 福 square, upright or as a diamond; and the inscription
// (落款) in small columns: the recipient at the top beside the upper line, the
// name and date at the foot beside the lower line, the seal's space below.
// Pure.
//
// Coordinates are the stroke file's (units of the arm, x to the right and y up
// in the writer's view). A character's box lies in the writing area (x 15..135,
// y 10..130) with the sliding table at its position; on its strip's paper it
// lies table_position lower: the paper moves with the table.

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// The writing area's side: the largest character.
constexpr double full_character_size = 120;
// The smallest character of a strip: a third of the full size.
constexpr double least_character_size = full_character_size / 3;
// Where the writing area lies, and its centre.
constexpr double area_min_x = 15, area_max_x = 135;
constexpr double area_min_y = 10, area_max_y = 130;
constexpr double area_centre_x = 75, area_centre_y = 70;
// The sliding table's reach.
constexpr double table_reach = 1200;

enum class StripKind { upper_line, lower_line, scroll, square };
enum class SquareStyle { none, upright, diamond };

// The character of the square.
constexpr char32_t fu_character = U'福';

struct SetRequest {
    QString upper; // lines already cleaned; an empty line is left out
    QString lower;
    QString scroll;
    SquareStyle square = SquareStyle::none;
    double line_size = full_character_size; // both lines
    double scroll_size = full_character_size;
    double square_size = full_character_size;
    QString recipient; // 上款
    QString signature; // 下款: the name and the date, as written
    // The inscription's characters; at most (and by default) a third of the lines'.
    std::optional<double> inscription_size;
    // The spacing field: the step between characters of the full size; smaller
    // characters step in proportion.
    double spacing = 150;
};

struct PlacedCharacter {
    char32_t character = 0;
    int strip = 0;
    double table_position = 0;
    double x = 0, y = 0; // centre of its box in the writing area
    double size = 0;
    double turn = 0; // degrees, counter-clockwise in the writer's view
    // Its box centre on the strip's paper.
    double paper_y() const { return y - table_position; }
};

struct SetStrip {
    StripKind kind = StripKind::upper_line;
    QRectF paper;                // on the table, x right and y up (QRectF's top is its least y)
    std::vector<int> characters; // indices into SetLayout::characters, in writing order
    std::optional<QRectF> seal;  // the seal's space, on the paper
    // Degrees the strip is turned clockwise to hang: the scroll 90, the diamond 45.
    double hung_turn = 0;
};

struct SetLayout {
    std::vector<SetStrip> strips;            // upper, lower, scroll, square, those present
    std::vector<PlacedCharacter> characters; // in writing order
};

struct SetLayoutCheck {
    std::optional<SetLayout> layout;
    QString refusal; // the operator's message when refused
};

// The inscription's size for lines of `line_size`: the requested, at most a third.
double inscription_size_for(const SetRequest& request);

// Lays out the set, or refuses it with what to change: nothing to write, a size
// out of range, a strip past the table's reach, an inscription column that finds
// no room beside its line or runs longer than it.
SetLayoutCheck lay_out_set(const SetRequest& request);

// The strips a start writes: the upper line's strip first; then the rest (the
// lower line, the scroll, the square), written one after the other. A set of one
// strip has only the first.
std::vector<std::vector<int>> job_lines(const SetLayout& layout);
