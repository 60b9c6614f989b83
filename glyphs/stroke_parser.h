#pragma once

// The pure stroke parser: one stroke text (the piece between two "m") read
// into a path in arm coordinates, with the down height the operator has set.

#include <QString>

#include <array>
#include <optional>
#include <vector>

// Width of the drawing space; file x is mirrored about its half.
constexpr double WORK_SPACE_X = 150;
// Offset of the drawing space's y axis in arm coordinates.
constexpr double WORK_SPACE_Y = -295;
// The down height for which the z values in stroke files are given.
constexpr double down_height2_value = 85.3;
// Depth below the down height of a point that carries no z.
constexpr double depth_without_z = 3.3;
// Attribute byte of every path point.
constexpr int point_attribute = 5;

// One point of a path, in arm coordinates.
struct PathPoint {
    double x = 0, y = 0, z = 0;
    int attribute = point_attribute;
};

// One parsed stroke: its start point and every point, the start point first.
struct StrokePath {
    std::array<double, 3> start_point_coor{};
    std::vector<PathPoint> points;
};

// A stroke parsed, or the reason it could not be.
struct StrokeParse {
    std::optional<StrokePath> path;
    QString error;
};

// Reads a down-height (or other field) text as a finite number.
std::optional<double> field_number(const QString& text);

// Parses one stroke text with the down-height field's text. Fails on a missing
// or short start line, a short point line, a line of more than three
// coordinates, a coordinate that is no decimal number and a down height that
// is no number. Lines that begin with another letter are ignored.
StrokeParse parse_stroke(const QString& stroke_text, const QString& down_height_text);
