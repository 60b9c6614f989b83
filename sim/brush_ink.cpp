#include "brush_ink.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace armsim {

double InkFigures::density_at(double load) const {
    load = std::clamp(load, 0.0, 1.0);
    if (density.empty())
        return 1;
    if (load <= density.front().load)
        return density.front().density;
    for (std::size_t k = 1; k < density.size(); ++k) {
        const Point& a = density[k - 1];
        const Point& b = density[k];
        if (load <= b.load)
            return a.density + (b.density - a.density) * (load - a.load) / (b.load - a.load);
    }
    return density.back().density;
}

std::string parse_density_curve(const std::string& text, std::vector<InkFigures::Point>& out) {
    std::vector<InkFigures::Point> points;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        std::istringstream fields(part);
        InkFigures::Point p{};
        std::string rest;
        if (!(fields >> p.load >> p.density) || (fields >> rest))
            return "each point is a load and a density: '" + part + "'";
        if (!std::isfinite(p.load) || !std::isfinite(p.density) || p.load < 0 || p.load > 1 ||
            p.density < 0 || p.density > 1)
            return "loads and densities lie from 0 to 1: '" + part + "'";
        if (!points.empty() && (p.load <= points.back().load || p.density < points.back().density))
            return "loads must increase and densities not fall: '" + part + "'";
        points.push_back(p);
    }
    if (points.size() < 2 || text.empty() || text.back() == ',')
        return "at least two points, comma-separated";
    if (points.back().load != 1)
        return "the last point is the full load, 1";
    out = std::move(points);
    return {};
}

void BrushInk::draw(double length, double width) {
    if (length <= 0 || width <= 0 || figures_.capacity <= 0)
        return;
    // What the paper takes is what the brush loses; in small steps, since the density
    // falls with the load.
    double area = length * width * figures_.use;
    const double step = figures_.capacity / 1000;
    while (area > 0 && load_ > 0) {
        const double a = std::min(area, step);
        load_ = std::max(0.0, load_ - a * density() / figures_.capacity);
        area -= a;
    }
}

} // namespace armsim
