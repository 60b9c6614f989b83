// The brush calibrated from photos, against brushes the controller does not know: each
// simulated brush writes 画笔测试's pattern on armsim's sheet, the sheet is photographed
// under a row of camera distortions, and the curve fitted from each photo is compared
// with the brush's true widths at depths 1-8.
//
//   calibrate_bench [--photos N] [--save DIR]

#include "images/brush_fit.h"
#include "images/brush_pattern.h"
#include "images/photo_file.h"
#include "sheet_photo.h"
#include "tests/support/written_sheet.h"
#include "writing/brush_test_pattern.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

struct NamedBrush {
    const char* name;
    armsim::Brush brush;
};

// Brushes across the range a calligrapher meets: fine to broad tips, slow to quick
// spreading, flat early and late.
std::vector<NamedBrush> brushes() {
    const auto make = [](double tip, double per_depth, double flat) {
        armsim::Brush b;
        b.tip_width = tip;
        b.per_depth = per_depth;
        b.flat_width = flat;
        return b;
    };
    return {
        {"fine, slow, flat 8", make(0.2, 0.8, 8)},
        {"fine, quick, flat 16", make(0.2, 1.6, 16)},
        {"medium, medium, flat 12", make(0.6, 1.2, 12)},
        {"broad, slow, flat 16", make(1.0, 0.8, 16)},
        {"broad, quick, flat 8", make(1.0, 1.6, 8)},
        {"medium, quick, flat 10", make(0.4, 1.4, 10)},
    };
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Options {
    int photos = 10;
    QString save;
};

void run(const Options& o) {
    if (!o.save.isEmpty())
        QDir().mkpath(o.save);
    double worst_median = 0, worst = 0;
    int refused = 0;
    const std::vector<NamedBrush> all = brushes();
    for (std::size_t b = 0; b < all.size(); ++b) {
        const NamedBrush& named = all[b];
        const armsim::InkSheet sheet = written_sheet::write({brush_test_pattern()}, named.brush);
        const armsim::SheetImage image =
            armsim::render_sheet(sheet, armsim::photo_render_scale(sheet));
        std::vector<std::vector<double>> errors(8); // per depth, over photos
        for (int seed = 1; seed <= o.photos; ++seed) {
            const std::vector<std::uint8_t> jpeg =
                armsim::photograph_sheet(image, armsim::PhotoShot::from_seed(std::uint32_t(seed)));
            if (!o.save.isEmpty() && seed <= 3) {
                QFile file(QDir(o.save).filePath(
                    QStringLiteral("brush%1-photo%2.jpg").arg(b + 1).arg(seed)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size()));
            }
            const DecodedPhoto photo = decode_photo(jpeg);
            if (!o.save.isEmpty() && seed <= 3 && !photo.bgr.empty()) {
                // A small copy to look at.
                cv::Mat small;
                cv::resize(photo.bgr, small, cv::Size(), 0.375, 0.375, cv::INTER_AREA);
                cv::imwrite(
                    QDir(o.save)
                        .filePath(QStringLiteral("brush%1-photo%2.png").arg(b + 1).arg(seed))
                        .toStdString(),
                    small);
            }
            const PatternReading reading = photo.problem ? PatternReading{photo.problem, {}, {}, 0}
                                                         : read_brush_pattern(photo.bgr);
            if (reading.problem) {
                std::printf("  %s, photo %d: refused: %s\n", named.name, seed,
                            reading.problem.detail.c_str());
                ++refused;
                continue;
            }
            std::vector<BrushCurve::Point> measured;
            for (const PatternStroke& s : reading.strokes)
                measured.push_back({s.depth, s.width});
            QString why;
            const std::optional<BrushFit> fit = fit_brush_curve(measured, &why);
            if (!fit) {
                std::printf("  %s, photo %d: no fit: %s\n", named.name, seed, qPrintable(why));
                ++refused;
                continue;
            }
            for (int d = 1; d <= 8; ++d)
                errors[std::size_t(d - 1)].push_back(
                    std::abs(fit->curve.width_at(d) - named.brush.width(d)));
            if (o.photos <= 3 || qEnvironmentVariableIsSet("ROZO_CALIBRATE_VERBOSE")) {
                std::printf("    photo %d:", seed);
                for (const PatternStroke& s : reading.strokes)
                    std::printf(" %.2f/%.2f", s.width, named.brush.width(s.depth));
                std::printf("  fit %s\n", qPrintable(brush_points_text(fit->curve)));
            }
        }
        double brush_median = 0, brush_worst = 0;
        for (const std::vector<double>& e : errors) {
            if (e.empty())
                continue;
            brush_median = std::max(brush_median, median(e));
            brush_worst = std::max(brush_worst, *std::max_element(e.begin(), e.end()));
        }
        std::printf("%-26s width error over depths 1-8: median %.3f, worst %.3f\n", named.name,
                    brush_median, brush_worst);
        worst_median = std::max(worst_median, brush_median);
        worst = std::max(worst, brush_worst);
    }
    std::printf("calibrate: fitted width error, median over photos %.3f, worst %.3f, refused %d\n",
                worst_median, worst, refused);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int k = 1; k < args.size(); ++k) {
        if (args[k] == QLatin1String("--photos") && k + 1 < args.size())
            o.photos = args[++k].toInt();
        else if (args[k] == QLatin1String("--save") && k + 1 < args.size())
            o.save = args[++k];
        else {
            std::fprintf(stderr, "usage: calibrate_bench [--photos N] [--save DIR]\n");
            return 2;
        }
    }
    try {
        run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calibrate_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
