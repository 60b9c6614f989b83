// The ink figures fitted from photos of 画笔测试's long stroke against the brush that
// wrote it: the load (capacity over use) and the density the figures give along a
// stroke of up to 6000 units of area.

#include "brush_ink.h"
#include "glyphs/brush_test_pattern.h"
#include "images/ink_fit.h"
#include "images/photo_file.h"
#include "sheet_photo.h"
#include "tests/support/written_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct NamedInk {
    const char* name;
    double capacity, use;
    const char* curve;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main() {
    const NamedInk inks[] = {
        {"armsim's own", 3930, 1, "0 0,0.31 1,1 1"},
        {"larger load, early fade", 4500, 1, "0 0,0.4 1,1 1"},
        {"load used fast, soft knee", 9000, 2, "0 0,0.2 0.7,0.4 1,1 1"},
        {"late fade", 3600, 1, "0 0,0.2 1,1 1"},
        {"slow use, two-step fade", 2400, 0.6, "0 0,0.15 0.5,0.35 0.9,0.5 1,1 1"},
    };
    constexpr int photos = 10;
    std::vector<double> load_errors, density_errors;
    int refused = 0, total = 0;
    for (const NamedInk& named : inks) {
        armsim::InkFigures truth;
        truth.capacity = named.capacity;
        truth.use = named.use;
        armsim::parse_density_curve(named.curve, truth.density);
        InkFigures own;
        own.capacity = named.capacity;
        own.use = named.use;
        own.density.clear();
        for (const armsim::InkFigures::Point& p : truth.density)
            own.density.push_back({p.load, p.density});
        const armsim::InkSheet sheet = written_sheet::write(
            {brush_test_pattern()}, armsim::Brush{}, truth,
            [](int, int stroke) { return stroke == brush_test_long_stroke_index(); });
        const armsim::SheetImage image =
            armsim::render_sheet(sheet, armsim::photo_render_scale(sheet));
        std::vector<double> own_load, own_density;
        for (int seed = 1; seed <= photos; ++seed) {
            ++total;
            const DecodedPhoto photo = decode_photo(
                armsim::photograph_sheet(image, armsim::PhotoShot::from_seed(std::uint32_t(seed))));
            const LongStrokeReading reading = photo.problem
                                                  ? LongStrokeReading{photo.problem, 0, {}}
                                                  : read_long_stroke(read_brush_pattern(photo.bgr));
            const Parsed<InkFit> fit =
                reading.problem
                    ? Parsed<InkFit>::refused(QString::fromStdString(reading.problem.detail))
                    : fit_ink(reading.samples, 0.1);
            if (!fit) {
                ++refused;
                std::printf("  %s, photo %d: refused: %s\n", named.name, seed,
                            qPrintable(fit.error()));
                continue;
            }
            const double load = named.capacity / named.use;
            own_load.push_back(std::abs(fit->figures.capacity / fit->figures.use - load) / load *
                               100);
            double worst = 0;
            for (double area = 0; area <= 6000; area += 50)
                worst =
                    std::max(worst, std::abs(fit->figures.density_at(fit->figures.after(1, area)) -
                                             own.density_at(own.after(1, area))));
            own_density.push_back(worst);
        }
        std::printf(
            "%-26s load error median %.1f %%, worst %.1f %%; density off by median %.3f, "
            "worst %.3f\n",
            named.name, median(own_load),
            own_load.empty() ? 0 : *std::max_element(own_load.begin(), own_load.end()),
            median(own_density),
            own_density.empty() ? 0 : *std::max_element(own_density.begin(), own_density.end()));
        load_errors.insert(load_errors.end(), own_load.begin(), own_load.end());
        density_errors.insert(density_errors.end(), own_density.begin(), own_density.end());
    }
    std::printf("ink-photo: load error median %.1f %%, worst %.1f %%; density along the stroke off "
                "by median %.3f, worst %.3f; refused %d of %d\n",
                median(load_errors),
                load_errors.empty() ? 0 : *std::max_element(load_errors.begin(), load_errors.end()),
                median(density_errors),
                density_errors.empty()
                    ? 0
                    : *std::max_element(density_errors.begin(), density_errors.end()),
                refused, total);
    return 0;
}
