#include "ink_sheet.h"

#include <algorithm>

namespace armsim {

double Brush::width(double depth) {
    return std::min(tip + per_depth * std::max(depth, 0.0), max_width);
}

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

} // namespace

void InkSheet::add(Vec3 a, Vec3 b, double table_position) {
    current().traces.push_back(InkTrace{a.x, a.y + table_position, Brush::width(paper_z_ - a.z),
                                        b.x, b.y + table_position, Brush::width(paper_z_ - b.z)});
}

void InkSheet::ink(const Move& move, double table_position) {
    const BelowPaper part = below_paper(move, paper_z_);
    if (part.empty())
        return;
    const Vec3 a = lerp(move.from, move.to, part.t0);
    const Vec3 b = lerp(move.from, move.to, part.t1);
    // Width follows depth linearly until the brush is pressed flat; cut the piece
    // there so each trace stays linear.
    const double flat_z = paper_z_ - (Brush::max_width - Brush::tip) / Brush::per_depth;
    if ((a.z - flat_z) * (b.z - flat_z) < 0) {
        const Vec3 m = lerp(a, b, (flat_z - a.z) / (b.z - a.z));
        add(a, m, table_position);
        add(m, b, table_position);
    } else {
        add(a, b, table_position);
    }
}

} // namespace armsim
