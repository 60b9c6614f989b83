// The brush's ink read from photos of 画笔测试's long stroke: armsim's brush with ink
// figures the controller does not know, photographed under distortions from a seed,
// against the fitted figures; and a photo without the long stroke, refused.

#include "brush_ink.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/stroke_file.h"
#include "images/ink_fit.h"
#include "images/photo_file.h"
#include "sheet_photo.h"
#include "tests/support/written_sheet.h"

#include <QtTest>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 画笔测试 written as the job writes it: a dip before the character and before the long stroke.
Bytes photo_of(const QString& pattern, const armsim::InkFigures& ink, std::uint32_t seed) {
    const armsim::InkSheet sheet =
        written_sheet::write({pattern}, armsim::Brush{}, ink, [](int, int stroke) {
            return stroke == brush_test_long_stroke_index();
        });
    return armsim::photograph_sheet(armsim::render_sheet(sheet, armsim::photo_render_scale(sheet)),
                                    armsim::PhotoShot::from_seed(seed));
}

LongStrokeReading read(const Bytes& bytes) {
    const DecodedPhoto photo = decode_photo(bytes);
    if (photo.problem)
        return {photo.problem, 0, {}};
    return read_long_stroke(read_brush_pattern(photo.bgr));
}

armsim::InkFigures ink(double capacity, double use, const std::string& curve, double dry) {
    armsim::InkFigures f;
    f.capacity = capacity;
    f.use = use;
    f.dry_below = dry;
    if (!armsim::parse_density_curve(curve, f.density).empty())
        qFatal("bad curve %s", curve.c_str());
    return f;
}

} // namespace

class TestInkPhoto : public QObject {
    Q_OBJECT
private slots:
    void fitted_figures_follow_the_brush_data();
    void fitted_figures_follow_the_brush();
    void photo_without_the_long_stroke_is_refused();
};

void TestInkPhoto::fitted_figures_follow_the_brush_data() {
    QTest::addColumn<double>("capacity");
    QTest::addColumn<double>("use");
    QTest::addColumn<QString>("curve");
    QTest::addColumn<double>("dry");
    QTest::addColumn<uint>("seed");
    struct Brush {
        const char* name;
        double capacity, use;
        const char* curve;
        double dry;
    };
    const Brush brushes[] = {
        {"armsim's own", 3930, 1, "0 0,0.31 1,1 1", 0.1},
        {"larger load, early fade", 4500, 1, "0 0,0.4 1,1 1", 0.15},
        {"large load used fast, soft knee", 9000, 2, "0 0,0.2 0.7,0.4 1,1 1", 0.05},
    };
    for (const Brush& b : brushes)
        for (const uint seed : {4u, 17u})
            QTest::addRow("%s, camera %u", b.name, seed)
                << b.capacity << b.use << QString::fromLatin1(b.curve) << b.dry << seed;
}

void TestInkPhoto::fitted_figures_follow_the_brush() {
    QFETCH(double, capacity);
    QFETCH(double, use);
    QFETCH(QString, curve);
    QFETCH(double, dry);
    QFETCH(uint, seed);
    const armsim::InkFigures truth = ink(capacity, use, curve.toStdString(), dry);
    const LongStrokeReading reading = read(photo_of(brush_test_pattern(), truth, seed));
    QVERIFY2(!reading.problem, reading.problem.detail.c_str());
    const Parsed<InkFit> fit = fit_ink(reading.samples, 0.1);
    QVERIFY2(fit, qPrintable(fit.error()));
    const QString fitted = ink_figures_text(fit->figures);
    // The load in units of stroke area: only capacity over use shows on paper.
    const double load = capacity / use;
    QVERIFY2(qAbs(fit->figures.capacity / fit->figures.use - load) <= 0.05 * load,
             qPrintable(QStringLiteral("a load of %1, fitted %2").arg(load).arg(fitted)));
    // The ink as it lies along a stroke, fitted against the brush's own.
    InkFigures own;
    own.capacity = capacity;
    own.use = use;
    own.density.clear();
    for (const armsim::InkFigures::Point& p : truth.density)
        own.density.push_back({p.load, p.density});
    for (double area = 0; area <= 6000; area += 100) {
        const double want = own.density_at(own.after(1, area));
        const double got = fit->figures.density_at(fit->figures.after(1, area));
        QVERIFY2(qAbs(got - want) <= 0.06,
                 qPrintable(QStringLiteral("after %1 of area: density %2, the brush %3 (%4)")
                                .arg(area)
                                .arg(got)
                                .arg(want)
                                .arg(fitted)));
    }
    QCOMPARE(fit->figures.dry_below, 0.1);
    // The settings accept what is written.
    const QStringList lines = fitted.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    const auto value = [&](int k) { return lines[k].section(QLatin1Char('='), 1); };
    const Parsed<std::optional<InkFigures>> figures = ink_figures_from_setting(
        {value(0), value(1), value(2).split(QStringLiteral(", ")), value(3)});
    QVERIFY(figures.value_or(std::nullopt));
    QVERIFY2(figures.error().isEmpty(), qPrintable(figures.error()));
}

void TestInkPhoto::photo_without_the_long_stroke_is_refused() {
    // The pattern as it was before the long stroke: the eight short strokes only.
    const QString pattern = brush_test_pattern();
    const QString short_strokes = pattern.left(pattern.lastIndexOf(QStringLiteral("\nm ")) + 1);
    QCOMPARE(cut_strokes(short_strokes).size(), brush_test_long_stroke_index());
    const LongStrokeReading reading = read(photo_of(short_strokes, armsim::InkFigures{}, 4));
    QVERIFY2(reading.problem.refusal == PhotoRefusal::no_long_stroke,
             reading.problem.detail.c_str());
    QVERIFY(!reading.problem.detail.empty());
}

QTEST_APPLESS_MAIN(TestInkPhoto)
#include "test_ink_photo.moc"
