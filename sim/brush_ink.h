#pragma once

#include <string>
#include <vector>

namespace armsim {

// How much ink the brush takes up at a dip and how it gives it to the paper (defaults
// and their sources in sim/README.md). Ink is counted in units of stroke area: one unit
// lays one square unit of paper at full density.
struct InkFigures {
    struct Point {
        double load;    // share of a full load left in the brush, 0 to 1
        double density; // how dark the ink lies then, 0 to 1
    };
    double capacity = 3930; // ink a dip loads
    double use = 1;         // ink given per unit of path length and of width, at full density
    // Density against the load left, interpolated linearly: a soaked brush lays full
    // black until its belly has run out, then fades as it empties.
    std::vector<Point> density{{0, 0}, {0.31, 1}, {1, 1}};
    double dry_below = 0.1; // load left below which the bristles part into streaks

    // The density at a load left (clamped to 0..1).
    double density_at(double load) const;
};

// Reads "L D, L D, ...": loads from 0 to 1 increasing, densities 0 to 1 not decreasing,
// the last at full load 1. Empty error when sound.
std::string parse_density_curve(const std::string& text, std::vector<InkFigures::Point>& out);

// The ink in the brush: full after a dip, given to the paper as the brush draws.
class BrushInk {
public:
    explicit BrushInk(InkFigures figures = {}) : figures_(std::move(figures)) {}

    // Full again.
    void dip() { load_ = 1; }
    // The density the next ink lies at, and whether it breaks into streaks.
    double density() const { return figures_.density_at(load_); }
    bool dry() const { return load_ < figures_.dry_below; }
    // The brush has drawn `length` units of path at this width: it gives what it lays.
    void draw(double length, double width);
    double load() const { return load_; }
    const InkFigures& figures() const { return figures_; }

private:
    InkFigures figures_;
    double load_ = 1; // the brush is mounted soaked
};

} // namespace armsim
