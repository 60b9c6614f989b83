// The brush calibrated from photos, against brushes the controller does not know: each
// simulated brush writes 画笔测试's pattern on armsim's sheet, the sheet is photographed
// under a row of camera distortions, and the curve fitted from each photo is compared
// with the brush's true widths at depths 1-8.
//
// With the glyph store and the stroke-order package, couplet 1 is then written with the
// fitted curve (and with the default curve, beside it) on that brush and its ink compared
// with the characters' outlines; and its upper line, so written, is scored from photos
// and from armsim's own sheet, per character.
//
//   calibrate_bench [--photos N] [--save DIR] [--store FILE --package DIR]

#include "bench/support/character_outline.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "images/brush_fit.h"
#include "images/brush_pattern.h"
#include "images/photo_file.h"
#include "images/sheet_score.h"
#include "sheet_photo.h"
#include "tests/support/written_sheet.h"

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
    QString store, package;
    int score_photos = 10;
    int brushes = 0; // all
};

struct Range {
    double sum = 0, lowest = 2;
    int count = 0;
    void add(double v) {
        sum += v;
        lowest = std::min(lowest, v);
        ++count;
    }
    double mean() const { return count ? sum / count : 0; }
};

// Couplet 1's characters and glyphs.
struct Couplet1 {
    QStringList characters;
    std::vector<GlyphRecord> glyphs;
};

Couplet1 couplet_one(const GlyphStore& store) {
    const Couplet& c = couplet_table()[0];
    Couplet1 out;
    const QString text = c.upper_text + c.lower_text;
    for (const uint code : text.toUcs4()) {
        const Parsed<GlyphRecord> record = store.record(char32_t(code));
        if (!record)
            throw std::runtime_error(record.error().toStdString());
        out.characters << QString::fromUcs4(&code, 1);
        out.glyphs.push_back(*record);
    }
    return out;
}

// Mean and lowest IoU of couplet 1's ink against the outlines, written with `curve`.
Range couplet_iou(const Couplet1& couplet, const BrushCurve& curve, const armsim::Brush& brush,
                  const QString& package) {
    Range range;
    for (int k = 0; k < couplet.characters.size(); ++k) {
        const QString text = glyph_stroke_text(couplet.glyphs[std::size_t(k)], curve);
        const armsim::InkCoverage ink = bench_outline::ink_of(text, brush);
        range.add(bench_outline::ink_outline_iou(
            ink, bench_outline::outline_pixels(package, couplet.characters[k], ink.width(),
                                               ink.height())));
    }
    return range;
}

std::vector<double> scores_of(const std::vector<std::uint8_t>& picture, const WrittenLine& line) {
    const DecodedPhoto photo = decode_photo(picture);
    if (photo.problem)
        throw std::runtime_error(photo.problem.detail);
    const SheetScore score = score_written_line(photo.bgr, line);
    if (qEnvironmentVariableIsSet("ROZO_CALIBRATE_PAPER") && !score.paper.empty()) {
        cv::Mat shown;
        score.paper.convertTo(shown, CV_8U);
        cv::cvtColor(shown, shown, cv::COLOR_GRAY2BGR);
        for (const CharacterScore& c : score.characters)
            cv::rectangle(shown, c.place, cv::Scalar(0, 0, 255), 2);
        static int count = 0;
        cv::imwrite(qPrintable(QStringLiteral("%1/paper%2.png")
                                   .arg(qEnvironmentVariable("ROZO_CALIBRATE_PAPER"))
                                   .arg(++count)),
                    shown);
    }
    if (score.problem)
        throw std::runtime_error(score.problem.detail);
    std::vector<double> out;
    for (const CharacterScore& c : score.characters)
        out.push_back(c.overlap);
    return out;
}

void run(const Options& o) {
    if (!o.save.isEmpty())
        QDir().mkpath(o.save);
    double worst_median = 0, worst = 0;
    int refused = 0;
    std::optional<Couplet1> couplet;
    if (!o.store.isEmpty()) {
        const Parsed<std::shared_ptr<const GlyphStore>> store = GlyphStore::open(o.store);
        if (!store)
            throw std::runtime_error(store.error().toStdString());
        couplet = couplet_one(**store);
    }
    Range fitted_iou, default_iou;
    double fitted_lowest = 2, default_lowest = 2, score_gap = 0;
    int photos_scored = 0, photos_close = 0; // close: every character within 0.03
    std::vector<NamedBrush> all = brushes();
    if (o.brushes > 0 && o.brushes < int(all.size()))
        all.resize(std::size_t(o.brushes));
    for (std::size_t b = 0; b < all.size(); ++b) {
        const NamedBrush& named = all[b];
        const armsim::InkSheet sheet = written_sheet::write({brush_test_pattern()}, named.brush);
        const armsim::SheetImage image =
            armsim::render_sheet(sheet, armsim::photo_render_scale(sheet));
        std::vector<std::vector<double>> errors(8); // per depth, over photos
        std::optional<BrushCurve> first_fit;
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
            const Parsed<BrushFit> fit = fit_brush_curve(measured);
            if (!fit) {
                std::printf("  %s, photo %d: no fit: %s\n", named.name, seed,
                            qPrintable(fit.error()));
                ++refused;
                continue;
            }
            if (!first_fit)
                first_fit = fit->curve;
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
        if (couplet && first_fit) {
            const Range fitted = couplet_iou(*couplet, *first_fit, named.brush, o.package);
            const Range usual =
                couplet_iou(*couplet, BrushCurve::default_curve(), named.brush, o.package);
            std::printf("%-26s couplet 1 IoU with the fitted curve: mean %.3f, lowest %.3f "
                        "(default curve: mean %.3f, lowest %.3f)\n",
                        named.name, fitted.mean(), fitted.lowest, usual.mean(), usual.lowest);
            fitted_iou.add(fitted.mean());
            fitted_lowest = std::min(fitted_lowest, fitted.lowest);
            default_iou.add(usual.mean());
            default_lowest = std::min(default_lowest, usual.lowest);

            // The upper line so written: scored from photos and from the sheet itself.
            QStringList texts;
            WrittenLine line;
            for (int k = 0; k < upper_line_length; ++k) {
                texts << glyph_stroke_text(couplet->glyphs[std::size_t(k)], *first_fit);
                line.glyphs.push_back(couplet->glyphs[std::size_t(k)]);
            }
            const armsim::InkSheet written = written_sheet::write(texts, named.brush);
            const armsim::SheetImage sheet_image = armsim::render_sheet(written, 2);
            cv::Mat rgb(sheet_image.height, sheet_image.width, CV_8UC3,
                        const_cast<std::uint8_t*>(sheet_image.rgb.data()));
            cv::Mat bgr;
            cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
            std::vector<std::uint8_t> png;
            cv::imencode(".png", bgr, png);
            const std::vector<double> truth = scores_of(png, line);
            const armsim::SheetImage fine =
                armsim::render_sheet(written, armsim::photo_render_scale(written));
            double brush_gap = 0;
            for (int seed = 1; seed <= o.score_photos; ++seed) {
                const std::vector<std::uint8_t> jpeg = armsim::photograph_sheet(
                    fine, armsim::PhotoShot::from_seed(std::uint32_t(100 + seed)));
                if (!o.save.isEmpty() && seed == 1) {
                    const cv::Mat shown = cv::imdecode(jpeg, cv::IMREAD_COLOR);
                    cv::Mat small;
                    cv::resize(shown, small, cv::Size(), 0.375, 0.375, cv::INTER_AREA);
                    cv::imwrite(QDir(o.save)
                                    .filePath(QStringLiteral("brush%1-line.png").arg(b + 1))
                                    .toStdString(),
                                small);
                }
                const std::vector<double> seen = scores_of(jpeg, line);
                double photo_gap = 0;
                for (std::size_t k = 0; k < seen.size() && k < truth.size(); ++k)
                    photo_gap = std::max(photo_gap, std::abs(seen[k] - truth[k]));
                ++photos_scored;
                photos_close += photo_gap <= 0.03 ? 1 : 0;
                if (qEnvironmentVariableIsSet("ROZO_CALIBRATE_VERBOSE"))
                    for (std::size_t k = 0; k < seen.size() && k < truth.size(); ++k)
                        std::printf("      character %zu: sheet %.3f, photo %d %.3f\n", k + 1,
                                    truth[k], seed, seen[k]);
                for (std::size_t k = 0; k < seen.size() && k < truth.size(); ++k)
                    brush_gap = std::max(brush_gap, std::abs(seen[k] - truth[k]));
            }
            std::printf("%-26s upper line scored from %d photos against the sheet: largest "
                        "difference per character %.3f\n",
                        named.name, o.score_photos, brush_gap);
            score_gap = std::max(score_gap, brush_gap);
        }
    }
    if (couplet)
        std::printf("couplet 1 with the fitted curve on its brush: mean IoU %.3f (lowest brush), "
                    "lowest %.3f; default curve: mean %.3f, lowest %.3f\n"
                    "photo score against the sheet's: largest difference per character %.3f; "
                    "every character within 0.03 in %d of %d photos\n",
                    fitted_iou.count ? std::min(fitted_iou.lowest, 2.0) : 0.0, fitted_lowest,
                    default_iou.lowest, default_lowest, score_gap, photos_close, photos_scored);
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
        else if (args[k] == QLatin1String("--store") && k + 1 < args.size())
            o.store = args[++k];
        else if (args[k] == QLatin1String("--package") && k + 1 < args.size())
            o.package = args[++k];
        else if (args[k] == QLatin1String("--brushes") && k + 1 < args.size())
            o.brushes = args[++k].toInt();
        else if (args[k] == QLatin1String("--score-photos") && k + 1 < args.size())
            o.score_photos = args[++k].toInt();
        else {
            std::fprintf(
                stderr,
                "usage: calibrate_bench [--photos N] [--save DIR] [--store FILE --package DIR] "
                "[--score-photos N]\n");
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
