#pragma once

#include "base/parsed.h"

// The controller's knowledge of its brush: how wide the ink lies for a given
// pressing depth. The glyph converter turns an outline's width into a depth
// through it; the preview draws a depth back as a width.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The deepest a brush is pressed and the widest ink it lays, in arm units: a
// curve beyond them is a typing error (90 for 9.0), not a brush.
constexpr double brush_max_depth = 30;
constexpr double brush_max_width = 40;

// Why a [brush] points setting was refused.
struct BrushSettingRefusal {
    enum class Reason {
        not_two_numbers,      // an entry that is not "depth width"
        negative_depth,       // a depth below 0
        width_not_positive,   // a width of 0 or less
        too_deep,             // a depth past brush_max_depth
        too_wide,             // a width past brush_max_width
        depth_not_increasing, // a depth not beyond the point before's
        width_not_increasing, // a width not beyond the point before's
        too_few_points,       // one point
    };
    Reason reason = Reason::too_few_points;
    int point = 0;    // from 1; 0 for the whole curve
    QString entry;    // the point as written
    double value = 0; // the depth or width at fault
    double limit = 0; // the bound it passes, or the point before's value
};

struct BrushSetting;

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
    // Points sorted by depth, width strictly increasing, depths from 0 to
    // brush_max_depth and widths up to brush_max_width; else why not.
    static Parsed<BrushCurve> from_points(std::vector<Point> points);
    // The curve of settings.ini's [brush] points: entries "depth width" (blanks
    // between), depths from 0 and widths increasing, within the bounds above,
    // at least two; no entry at all gives the default.
    static BrushSetting read_setting(const QStringList& entries);
    // The same, refused with why in words for the log.
    static Parsed<BrushCurve> from_setting(const QStringList& entries);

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

// A [brush] points setting read: the curve, or why there is none.
struct BrushSetting {
    std::optional<BrushCurve> curve;
    BrushSettingRefusal refusal; // when there is no curve
};

// A refusal in words, for the log.
QString describe_brush_refusal(const BrushSettingRefusal& refusal);
