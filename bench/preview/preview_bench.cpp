// What a confirmed path costs the GUI thread: the line picture of the upper
// line of couplet 1 (its installed stroke files) at the picture frame's size,
// moved on by one path and painted whole into a frame-sized image, as the
// widget's paint does. Also the cost of making the picture for a new line.
#include "glyphs/couplet_table.h"
#include "preview/line_picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The picture frame less its border and the progress text under the picture.
const QSize preview_size(457, 409);

LineInk upper_line_of_couplet_1() {
    std::vector<QString> texts;
    const QString folder = QStringLiteral(ROZO_SOURCE_DIR "/data/defaultcouplets/word/1/");
    const std::vector<int>& ids = couplet_table()[0].glyph_ids;
    for (int i = 0; i < upper_line_length; ++i) {
        QFile file(folder + QString::number(ids[static_cast<size_t>(i)]) + QStringLiteral(".txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        texts.push_back(QString::fromLatin1(file.readAll()));
    }
    return line_ink(texts, QStringLiteral("85.30"), 150, BrushCurve::default_curve());
}

// Every progress of the line, path by path.
std::vector<LineProgress> path_by_path(const LineInk& line) {
    std::vector<LineProgress> steps;
    for (size_t c = 0; c < line.characters.size(); ++c) {
        const int strokes = static_cast<int>(line.characters[c].strokes.size());
        for (int k = 0; k <= strokes; ++k)
            steps.push_back({static_cast<int>(c), k, k < strokes});
    }
    return steps;
}

void update_after_a_confirmed_path(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0));
    const LineInk line = upper_line_of_couplet_1();
    const std::vector<LineProgress> steps = path_by_path(line);
    QImage screen(preview_size * ratio, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(ratio);
    auto picture = std::make_unique<LinePicture>(line, preview_size, ratio);
    size_t at = 0;
    for (auto _ : state) {
        if (at == steps.size()) {
            state.PauseTiming();
            picture = std::make_unique<LinePicture>(line, preview_size, ratio);
            at = 0;
            state.ResumeTiming();
        }
        picture->set_progress(steps[at++]);
        QPainter painter(&screen);
        picture->paint(painter);
        painter.end();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["strokes"] = picture->stroke_count();
}

void picture_for_a_new_line(benchmark::State& state) {
    const LineInk line = upper_line_of_couplet_1();
    for (auto _ : state) {
        LinePicture picture(line, preview_size, 1);
        benchmark::DoNotOptimize(&picture);
    }
}

} // namespace

BENCHMARK(update_after_a_confirmed_path)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(picture_for_a_new_line)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
