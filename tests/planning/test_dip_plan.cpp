// The dip plan of a line: before a stroke the ink left cannot carry, between
// strokes only; several dips in a dense character, one shared by light ones; a
// stroke that a full load does not carry named; a dip per character, as
// always, without ink figures. And the settings that give the figures.
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/stroke_file.h"
#include "planning/dip_plan.h"

#include <QFile>
#include <QtTest>

namespace {

const QString down_height = QStringLiteral("85.30");

// A stroke file text of one stroke 5 deep (6.35 wide) through these file points.
QString stroke_through(const std::vector<QPointF>& points) {
    QString text;
    for (size_t i = 0; i < points.size(); ++i)
        text += QStringLiteral("%1 %2 %3 80.30\n")
                    .arg(i == 0 ? "m" : "l")
                    .arg(points[i].x())
                    .arg(points[i].y());
    return text;
}

// A level stroke `length` long: 6.35 × length of ink.
QString level_stroke(double length, double y = 65) {
    return stroke_through({{75 - length / 2, y}, {75 + length / 2, y}});
}

// Back and forth across the writing area: 1400 units, 8890 of ink, twice a load.
QString zigzag() {
    std::vector<QPointF> points;
    for (int row = 0; row < 12; ++row)
        points.push_back({row % 2 ? 130.0 : 15.0, 10.0 + row * 10});
    return stroke_through(points);
}

// 鸞 from the built glyph store, or empty without one.
QString luan() {
    const Parsed<std::shared_ptr<const GlyphStore>> store =
        GlyphStore::open(QStringLiteral(ROZO_STAGE_DIR "/glyphs/glyphs.bin"));
    if (!store)
        return {};
    const Parsed<GlyphRecord> glyph = (*store)->record(U'鸞');
    return glyph ? glyph_stroke_text(*glyph, BrushCurve::default_curve()) : QString();
}

LineInk ink_of(const QStringList& texts) {
    return line_ink(std::vector<QString>(texts.begin(), texts.end()), down_height, 150,
                    BrushCurve::default_curve());
}

using Refs = QList<QPair<int, int>>;

QStringList times(int n, const QString& text) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << text;
    return out;
}

} // namespace

class TestDipPlan : public QObject {
    Q_OBJECT
private slots:
    void plans_a_line_data();
    void plans_a_line();
    void ink_figures_from_settings_data();
    void ink_figures_from_settings();
};

void TestDipPlan::plans_a_line_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("figures");
    QTest::addColumn<double>("capacity"); // of the figures
    QTest::addColumn<int>("least_dips");  // the plan's dips at least, and at most:
    QTest::addColumn<int>("most_dips");
    QTest::addColumn<Refs>("dips");     // dips within characters (character, stroke);
                                        // {-1, -1}: some, wherever they fall
    QTest::addColumn<Refs>("too_long"); // strokes a full load does not carry

    const QString one = level_stroke(40);
    QTest::newRow("one stroke") << QStringList{one} << true << 3930.0 << 1 << 1 << Refs{} << Refs{};
    QTest::newRow("one stroke, no figures")
        << QStringList{one} << false << 3930.0 << 1 << 1 << Refs{} << Refs{};
    // 一 of 100 (635 ink) seven times: the black of a load (2712) carries four.
    const QString yi = level_stroke(100);
    QTest::newRow("light characters share a dip")
        << times(7, yi) << true << 3930.0 << 2 << 2 << Refs{} << Refs{};
    QTest::newRow("no figures: a dip per character, an empty one too")
        << (times(3, yi) << QString() << yi) << false << 3930.0 << 5 << 5 << Refs{} << Refs{};
    // Three strokes of 200 (1270 ink each): the third cannot be carried by what two
    // left, and a fresh load does not carry the whole character either.
    QTest::newRow("a dense character dips between its strokes")
        << QStringList{level_stroke(200, 30) + level_stroke(200, 65) + level_stroke(200, 100)}
        << true << 3930.0 << 2 << 2 << Refs{{0, 2}} << Refs{};
    // Two strokes of 200 after a character that used most of the load: the second
    // character is dipped for at its start, not between its strokes.
    QTest::newRow("a fresh dip at the start rather than within")
        << QStringList{level_stroke(400), level_stroke(200, 30) + level_stroke(200, 100)} << true
        << 3930.0 << 2 << 2 << Refs{} << Refs{};
    QTest::newRow("a stroke longer than a full load")
        << QStringList{yi, zigzag() + yi} << true << 3930.0 << 3 << 3 << Refs{{1, 1}}
        << Refs{{1, 0}};
    // 鸞 (30 strokes, 2336 ink) is carried by the black of a load; the next 鸞 is
    // not carried by what the one before left, so each is dipped for at its start.
    // On a brush of half the load it takes dips between its strokes.
    const QString luan_text = luan();
    QTest::newRow("鸞, seven times")
        << times(7, luan_text) << true << 3930.0 << 7 << 7 << Refs{} << Refs{};
    QTest::newRow("鸞 on a small brush")
        << QStringList{luan_text} << true << 1965.0 << 2 << 4 << Refs{{-1, -1}} << Refs{};
}

void TestDipPlan::plans_a_line() {
    QFETCH(QStringList, texts);
    QFETCH(bool, figures);
    QFETCH(double, capacity);
    QFETCH(int, least_dips);
    QFETCH(int, most_dips);
    QFETCH(Refs, dips);
    QFETCH(Refs, too_long);
    if (texts.first().isEmpty())
        QSKIP("no glyph store: the build could not fetch the stroke-order data");
    const LineInk line = ink_of(texts);
    std::optional<InkFigures> ink;
    if (figures) {
        ink = InkFigures::simulator_brush();
        ink->capacity = capacity;
    }
    const DipPlan plan = plan_dips(line, ink);
    QCOMPARE(plan.planned, figures);
    QVERIFY2(plan.dips() >= least_dips && plan.dips() <= most_dips,
             qPrintable(QString::number(plan.dips())));
    QVERIFY(plan.dips_at_start(0));

    Refs within, named;
    for (int c = 0; c < int(line.characters.size()); ++c)
        for (int s = 1; s < int(line.characters[size_t(c)].strokes.size()); ++s)
            if (plan.dips_before(c, s))
                within << qMakePair(c, s);
    for (const StrokeRef& r : plan.too_long())
        named << qMakePair(r.character, r.stroke);
    if (dips == Refs{{-1, -1}})
        QVERIFY2(!within.isEmpty(), "dips between strokes expected");
    else
        QCOMPARE(within, dips);
    QCOMPARE(named, too_long);

    // Every stroke a load can carry ends dark and wet; without a plan the same
    // line would dip per character.
    for (int c = 0; c < int(plan.strokes.size()); ++c)
        for (const StrokeInkPlan& s : plan.strokes[size_t(c)]) {
            if (s.too_long)
                continue;
            QVERIFY2(s.end_density >= DipPlan::faintest && !s.dry,
                     qPrintable(QString::number(s.end_density)));
        }
    if (!figures)
        QCOMPARE(plan.dips(), int(texts.size()));
}

void TestDipPlan::ink_figures_from_settings_data() {
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<QString>("use");
    QTest::addColumn<QStringList>("density");
    QTest::addColumn<QString>("dry");
    QTest::addColumn<bool>("given"); // figures come out
    QTest::addColumn<QString>("problem");

    const QStringList curve{"0 0", " 0.31 1", "1 1"};
    QTest::newRow("none set: a dip per character") << ""
                                                   << "" << QStringList{} << "" << false << "";
    QTest::newRow("armsim's figures") << "3930"
                                      << "1" << curve << "0.1" << true << "";
    QTest::newRow("one key missing") << "3930"
                                     << "" << curve << "0.1" << false << "须同时设置";
    QTest::newRow("no capacity") << "0"
                                 << "1" << curve << "0.1" << false << "inkCapacity";
    QTest::newRow("capacity not a number") << "full"
                                           << "1" << curve << "0.1" << false << "inkCapacity";
    QTest::newRow("dry at a full load") << "3930"
                                        << "1" << curve << "1" << false << "inkDryBelow";
    QTest::newRow("density falling with the load")
        << "3930"
        << "1" << QStringList{"0 1", "1 0.5"} << "0.1" << false << "不得下降";
    QTest::newRow("curve short of a full load")
        << "3930"
        << "1" << QStringList{"0 0", "0.5 1"} << "0.1" << false << "最后一点";
    QTest::newRow("a point of one number")
        << "3930"
        << "1" << QStringList{"0", "1 1"} << "0.1" << false << "第1点";
}

void TestDipPlan::ink_figures_from_settings() {
    QFETCH(QString, capacity);
    QFETCH(QString, use);
    QFETCH(QStringList, density);
    QFETCH(QString, dry);
    QFETCH(bool, given);
    QFETCH(QString, problem);
    const Parsed<std::optional<InkFigures>> read =
        ink_figures_from_setting(InkSetting{capacity, use, density, dry});
    const QString& error = read.error();
    const std::optional<InkFigures> f = read.value_or(std::nullopt);
    QCOMPARE(f.has_value(), given);
    QVERIFY2(problem.isEmpty() ? error.isEmpty() : error.contains(problem), qPrintable(error));
    if (given) {
        const InkFigures armsim = InkFigures::simulator_brush();
        QCOMPARE(f->capacity, armsim.capacity);
        QCOMPARE(f->density_at(0.14), armsim.density_at(0.14));
        QCOMPARE(f->dry_below, armsim.dry_below);
    }
}

QTEST_APPLESS_MAIN(TestDipPlan)
#include "test_dip_plan.moc"
