#pragma once

// The controller's knowledge of its brush: how wide the ink lies for a given
// pressing depth. The glyph converter turns an outline's width into a depth
// through it; the preview draws a depth back as a width.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Footprint width of the ink (arm/stroke-file units, full width) for a pressing
// depth below the paper's surface (the taught down height), as (depth, width)
// points interpolated linearly between them, flat (constant) outside the first
// and last point.
class BrushCurve {
public:
    struct Point {
        double depth;
        double width;
    };

    // The built-in default, armsim's brush: depth 0 at width 0.4, depth 9.75 at
    // width 12.
    static BrushCurve default_curve();
    // Points sorted by depth, width strictly increasing; else nullopt and *error.
    static std::optional<BrushCurve> from_points(std::vector<Point> points, QString* error);
    // The curve of settings.ini's [brush] points: entries "depth width" (blanks
    // between), depths from 0 and widths increasing, at least two; no entry at
    // all gives the default. Else nullopt and *error, in the operator's words.
    static std::optional<BrushCurve> from_setting(const QStringList& entries, QString* error);

    // Width at a depth, clamped to the first/last point.
    double width_at(double depth) const;
    // The depth that gives a width; stops at the first and the last (flat) point.
    double depth_for(double width) const;
    // The last point's depth: pressing deeper widens the ink no further.
    double flat_depth() const;
    const std::vector<Point>& points() const { return curve; }

private:
    explicit BrushCurve(std::vector<Point> points) : curve(std::move(points)) {}

    std::vector<Point> curve;
};
