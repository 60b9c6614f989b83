#include "brush.h"

#include <algorithm>
#include <cmath>

namespace armsim {

double Brush::width(double depth) const {
    if (depth <= 0)
        return 0;
    return std::min(tip_width + per_depth * depth, flat_width);
}

const char* Brush::problem() const {
    if (!(tip_width > 0 && tip_width <= 5))
        return "the tip width must lie above 0 and at most 5";
    if (!(per_depth > 0 && per_depth <= 10))
        return "the width per depth must lie above 0 and at most 10";
    if (!(flat_width > tip_width && flat_width <= 50))
        return "the flat width must exceed the tip width and be at most 50";
    if (!(lag > 0 && lag <= 20))
        return "the lag must lie above 0 and at most 20";
    if (!(drag_per_depth >= 0 && drag_per_depth <= 10))
        return "the trailing length must lie from 0 to 10 per unit of depth";
    return "";
}

void BrushOnPaper::touch(double x, double y, double depth) {
    on_paper_ = true;
    now_ = Footprint{x, y, brush_.width(std::max(depth, 0.0)), x, y};
    if (now_.width == 0)
        now_.width = brush_.tip_width; // on the surface the tip itself touches
}

Footprint BrushOnPaper::move_to(double x, double y, double depth, double travel) {
    const double target = std::max(brush_.width(depth), brush_.tip_width);
    const double keep = std::exp(-std::max(travel, 0.0) / brush_.lag);
    now_.width = target + (now_.width - target) * keep;
    now_.x = x;
    now_.y = y;
    // The tip follows like a towed point: it stays where it lay until the handle has
    // moved more than the trailing length away, and is then drawn along behind it.
    const double trail = brush_.drag_per_depth * std::max(depth, 0.0);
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
