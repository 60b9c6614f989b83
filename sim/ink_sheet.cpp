#include "ink_sheet.h"

#include <algorithm>
#include <cmath>

namespace armsim {

BelowPaper below_paper(const Move& move, double paper_z) {
    const double z0 = move.from.z;
    const double z1 = move.to.z;
    if (z0 >= paper_z && z1 >= paper_z)
        return {};
    if (z0 < paper_z && z1 < paper_z)
        return {0, 1};
    const double t = (paper_z - z0) / (z1 - z0); // where the brush crosses the surface
    return z0 < paper_z ? BelowPaper{0, t} : BelowPaper{t, 1};
}

InkSheet::Strip& InkSheet::current() {
    if (strips_.empty())
        strips_.emplace_back();
    return strips_.back();
}

void InkSheet::begin_character(double table_position) {
    if (!strips_.empty() && table_position == 0 && strips_.back().characters > 0) {
        if (strips_.size() == max_strips)
            strips_.erase(strips_.begin());
        strips_.emplace_back();
    }
    ++current().characters;
}

namespace {

Vec3 lerp(Vec3 a, Vec3 b, double t) {
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

double length(Vec3 a, Vec3 b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                     (b.z - a.z) * (b.z - a.z));
}

} // namespace

void InkSheet::add(const Footprint& from, const Footprint& to) {
    std::vector<InkTrace>& traces = current().traces;
    const float density = float(ink_.density());
    const bool dry = ink_.dry();
    traces.push_back(InkTrace{from.x, from.y, from.width, to.x, to.y, to.width, density, dry});
    // The tail, where the tip trails outside the disc under the handle.
    if (std::hypot(to.tip_x - to.x, to.tip_y - to.y) > to.width / 2)
        traces.push_back(InkTrace{to.x, to.y, to.width, to.tip_x, to.tip_y, 0, density, dry});
    ink_.draw(std::hypot(to.x - from.x, to.y - from.y), (from.width + to.width) / 2);
}

void InkSheet::ink(const Move& move, double table_position) {
    const BelowPaper part = below_paper(move, paper_z_);
    if (part.empty()) {
        brush_.lift();
        return;
    }
    const Vec3 a = lerp(move.from, move.to, part.t0);
    const Vec3 b = lerp(move.from, move.to, part.t1);
    if (!brush_.on_paper() || part.t0 > 0)
        brush_.touch(a.x, a.y + table_position, paper_z_ - a.z);
    const double travel = length(a, b);
    const int pieces = std::max(1, int(std::ceil(travel / piece)));
    for (int k = 1; k <= pieces; ++k) {
        const Footprint before = brush_.footprint();
        const Vec3 p = lerp(a, b, double(k) / pieces);
        add(before, brush_.move_to(p.x, p.y + table_position, paper_z_ - p.z, travel / pieces));
    }
    if (part.t1 < 1)
        brush_.lift();
}

} // namespace armsim
