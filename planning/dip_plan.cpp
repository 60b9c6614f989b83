#include "planning/dip_plan.h"

#include <cmath>

namespace {

// The load after a stroke drawn from `load`, with what it lays.
struct Drawn {
    double load = 1;
    StrokeInkPlan plan;
};

Drawn draw(double load, double area, const InkFigures& f) {
    Drawn d;
    d.load = f.after(load, area, &d.plan.mean_density);
    d.plan.end_density = f.density_at(d.load);
    d.plan.dry = d.load < f.dry_below;
    return d;
}

// Whether a stroke drawn so is fit to show: not faint at its end, not dry.
bool carries(const Drawn& d, const InkFigures& f) {
    return !d.plan.dry && d.plan.end_density >= DipPlan::faintest * f.density_at(1);
}

// Densities relative to a fresh dip's.
void relative(StrokeInkPlan& p, const InkFigures& f) {
    const double fresh = f.density_at(1);
    p.mean_density /= fresh;
    p.end_density /= fresh;
}

} // namespace

double stroke_area(const StrokeInk& stroke) {
    double area = 0;
    for (const InkPiece& p : stroke.pieces)
        area += std::hypot(p.x1 - p.x0, p.y1 - p.y0) * (p.w0 + p.w1) / 2;
    return area;
}

void shade_by_plan(LineInk& line, const DipPlan& plan) {
    for (size_t c = 0; c < line.characters.size() && c < plan.strokes.size(); ++c) {
        auto& strokes = line.characters[c].strokes;
        for (size_t s = 0; s < strokes.size() && s < plan.strokes[c].size(); ++s)
            strokes[s].density = plan.strokes[c][s].mean_density;
    }
}

bool DipPlan::dips_before(int character, int stroke) const {
    if (character < 0 || character >= static_cast<int>(strokes.size()))
        return false;
    const auto& own = strokes[static_cast<size_t>(character)];
    if (stroke == 0 && dip_at_start[static_cast<size_t>(character)])
        return true;
    return stroke >= 0 && stroke < static_cast<int>(own.size()) &&
           own[static_cast<size_t>(stroke)].dip_before;
}

bool DipPlan::dips_at_start(int character) const {
    return character >= 0 && character < static_cast<int>(dip_at_start.size()) &&
           dip_at_start[static_cast<size_t>(character)];
}

int DipPlan::dips_within(int character) const {
    int n = 0;
    const auto& own = strokes[static_cast<size_t>(character)];
    for (size_t s = 1; s < own.size(); ++s)
        n += own[s].dip_before;
    return n;
}

int DipPlan::dips() const {
    int n = 0;
    for (size_t c = 0; c < strokes.size(); ++c)
        n += dip_at_start[c] + dips_within(static_cast<int>(c));
    return n;
}

std::vector<StrokeRef> DipPlan::too_long() const {
    std::vector<StrokeRef> out;
    for (size_t c = 0; c < strokes.size(); ++c)
        for (size_t s = 0; s < strokes[c].size(); ++s)
            if (strokes[c][s].too_long)
                out.push_back({static_cast<int>(c), static_cast<int>(s)});
    return out;
}

void DipPlan::dip_before(int character, int stroke) {
    if (character < 0 || character >= static_cast<int>(strokes.size()))
        return;
    auto& own = strokes[static_cast<size_t>(character)];
    if (stroke < 0 || stroke >= static_cast<int>(own.size()))
        return;
    own[static_cast<size_t>(stroke)].dip_before = true;
    if (stroke == 0)
        dip_at_start[static_cast<size_t>(character)] = true;
}

DipPlan dip_per_character(const LineInk& line, const std::optional<InkFigures>& figures) {
    DipPlan plan;
    for (const CharacterInk& character : line.characters) {
        plan.dip_at_start.push_back(true);
        std::vector<StrokeInkPlan> own;
        double load = 1;
        for (const StrokeInk& stroke : character.strokes) {
            StrokeInkPlan p;
            if (figures) {
                const Drawn d = draw(load, stroke_area(stroke), *figures);
                p = d.plan;
                p.too_long = !carries(draw(1, stroke_area(stroke), *figures), *figures);
                relative(p, *figures);
                load = d.load;
            }
            own.push_back(p);
        }
        if (!own.empty())
            own.front().dip_before = true;
        plan.strokes.push_back(std::move(own));
    }
    return plan;
}

DipPlan plan_dips(const LineInk& line, const std::optional<InkFigures>& figures) {
    if (!figures)
        return dip_per_character(line, figures);
    const InkFigures& f = *figures;
    DipPlan plan;
    plan.planned = true;
    std::optional<double> load; // none before the line's first dip
    for (const CharacterInk& character : line.characters) {
        std::vector<double> areas;
        for (const StrokeInk& stroke : character.strokes) {
            areas.push_back(stroke_area(stroke));
        }
        // A fresh load for the character when the one left does not carry it whole
        // and a fresh one does: no break in it.
        bool at_start = !load && !areas.empty();
        if (load && !areas.empty() && *load < 1) {
            double left = *load, fresh = 1;
            bool left_carries = true, fresh_carries = true;
            for (double a : areas) {
                const Drawn l = draw(left, a, f), r = draw(fresh, a, f);
                left_carries = left_carries && carries(l, f);
                fresh_carries = fresh_carries && carries(r, f);
                left = l.load;
                fresh = r.load;
            }
            at_start = !left_carries && fresh_carries;
        }
        if (at_start)
            load = 1;
        std::vector<StrokeInkPlan> own;
        for (size_t s = 0; s < areas.size(); ++s) {
            Drawn d = draw(*load, areas[s], f);
            bool dip = s == 0 && at_start;
            if (!carries(d, f) && *load < 1) {
                dip = true;
                load = 1;
                d = draw(1, areas[s], f);
            }
            d.plan.dip_before = dip;
            d.plan.too_long = !carries(d, f) && *load == 1;
            relative(d.plan, f);
            load = d.load;
            own.push_back(d.plan);
        }
        plan.dip_at_start.push_back(at_start || (!own.empty() && own.front().dip_before));
        plan.strokes.push_back(std::move(own));
    }
    return plan;
}
