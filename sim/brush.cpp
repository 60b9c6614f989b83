#include "brush.h"

#include <algorithm>
#include <cmath>

namespace armsim {

double Brush::width(double depth) {
    if (depth <= 0)
        return 0;
    return std::min(tip_width + per_depth * depth, flat_width);
}

void BrushOnPaper::touch(double x, double y, double depth) {
    on_paper_ = true;
    now_ = Footprint{x, y, Brush::width(std::max(depth, 0.0)), x, y};
    if (now_.width == 0)
        now_.width = Brush::tip_width; // on the surface the tip itself touches
}

Footprint BrushOnPaper::move_to(double x, double y, double depth, double travel) {
    const double target = std::max(Brush::width(depth), Brush::tip_width);
    const double keep = std::exp(-std::max(travel, 0.0) / Brush::lag);
    now_.width = target + (now_.width - target) * keep;
    now_.x = x;
    now_.y = y;
    // The tip follows like a towed point: it stays where it lay until the handle has
    // moved more than the trailing length away, and is then drawn along behind it.
    const double trail = Brush::drag_per_depth * std::max(depth, 0.0);
    const double dx = now_.tip_x - x, dy = now_.tip_y - y;
    const double distance = std::hypot(dx, dy);
    if (distance > trail) {
        const double f = distance > 0 ? trail / distance : 0;
        now_.tip_x = x + dx * f;
        now_.tip_y = y + dy * f;
    }
    return now_;
}

} // namespace armsim
