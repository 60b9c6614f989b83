#pragma once

#include "base/parsed.h"

// The controller's knowledge of its brush's ink: how much a dip loads, how fast
// writing uses it, how dark it lies as the load falls and when the brush goes
// dry. Ink counts in units of stroke area (path length times width at full
// density). Without these figures the arm dips before every character.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct InkFigures {
    struct Point {
        double load;    // share of a full load left, 0 to 1
        double density; // how dark the ink lies then, 0 to 1
    };
    double capacity = 3930;
    double use = 1; // load per unit of path length and of width, at full density
    std::vector<Point> density{{0, 0}, {0.31, 1}, {1, 1}};
    double dry_below = 0.1; // load left below which a stroke breaks into streaks

    // armsim's brush.
    static InkFigures simulator_brush() { return {}; }
    // The density at a load left (clamped to 0..1), linear between the points.
    double density_at(double load) const;
    // The load left after drawing `area` (length times width) from `load`, the
    // brush giving what it lays; with the area-weighted mean density of that ink.
    double after(double load, double area, double* mean_density = nullptr) const;
};

// The [brush] ink keys as written in settings.ini.
struct InkSetting {
    QString capacity;    // inkCapacity
    QString use;         // inkUse
    QStringList density; // inkDensity: "load density" points, comma-separated
    QString dry_below;   // inkDryBelow
};

// The figures as settings.ini writes them, read back by ink_figures_from_setting.
InkSetting ink_setting_of(const InkFigures& figures);

// The figures of the settings: none (an empty optional) when no key is set, a
// dip per character; all four keys are needed once one is. A bad value is
// refused in the operator's words.
Parsed<std::optional<InkFigures>> ink_figures_from_setting(const InkSetting& setting);
