#include "images/fit_brush_command.h"

#include "images/brush_fit.h"
#include "images/brush_pattern.h"
#include "images/ink_fit.h"
#include "images/photo_file.h"

#include <QFile>

namespace {

constexpr qint64 photo_max_bytes = 200LL * 1024 * 1024;

} // namespace

int fit_brush_command(const QString& photo_path, std::FILE* out, std::FILE* err) {
    QFile file(photo_path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(err, "%s: %s\n", qPrintable(photo_path), qPrintable(file.errorString()));
        return 2;
    }
    if (file.size() > photo_max_bytes) {
        std::fprintf(err, "%s: %lld bytes, too large for a photo\n", qPrintable(photo_path),
                     static_cast<long long>(file.size()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const DecodedPhoto photo = decode_photo(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    const PatternReading reading =
        photo.problem ? PatternReading{photo.problem, {}, {}, 0} : read_brush_pattern(photo.bgr);
    if (reading.problem) {
        std::fprintf(err, "%s: %s\n", qPrintable(photo_path), reading.problem.detail.c_str());
        return 1;
    }
    std::vector<BrushCurve::Point> measured;
    std::fprintf(err, "widths:");
    for (const PatternStroke& s : reading.strokes) {
        measured.push_back({s.depth, s.width});
        std::fprintf(err, " %g:%.2f", s.depth, s.width);
    }
    std::fprintf(err, "\n");
    const Parsed<BrushFit> fit = fit_brush_curve(measured);
    if (!fit) {
        std::fprintf(err, "%s: %s\n", qPrintable(photo_path), qPrintable(fit.error()));
        return 1;
    }
    std::fprintf(out, "points=%s\n", qPrintable(brush_points_text(fit->curve)));

    // The ink from the long stroke; a photo of the pattern without it gives the curve alone.
    const LongStrokeReading stroke = read_long_stroke(reading);
    if (stroke.problem) {
        std::fprintf(err, "%s: no ink figures: %s\n", qPrintable(photo_path),
                     stroke.problem.detail.c_str());
        return 0;
    }
    const Parsed<InkFit> ink = fit_ink(stroke.samples, InkFigures{}.dry_below);
    if (!ink) {
        std::fprintf(err, "%s: no ink figures: %s\n", qPrintable(photo_path),
                     qPrintable(ink.error()));
        return 0;
    }
    std::fprintf(err,
                 "ink: black for %.0f of stroke area, %.2f of a fresh dip at the faintest "
                 "read, %.3f from the fitted figures; inkDryBelow is not read from the "
                 "photo (the default)\n",
                 ink->black_area, ink->faintest, ink->rms);
    std::fprintf(out, "%s", qPrintable(ink_figures_text(ink->figures)));
    return 0;
}
