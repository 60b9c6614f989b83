// The depth guards as pure functions: the down height far below the taught
// one, and a table of lines and brush curves against the depth bound.
#include "glyphs/brush_curve.h"
#include "glyphs/couplet_table.h"
#include "planning/depth_checks.h"

#include <QFile>
#include <QtTest>

using Texts = std::vector<QString>;
Q_DECLARE_METATYPE(Texts)

namespace {

// The committed stroke texts of couplet 1's upper line.
Texts committed_upper_line() {
    Texts texts;
    for (int i = 0; i < upper_line_length; ++i) {
        QFile file(QStringLiteral(ROZO_SOURCE_DIR "/data/defaultcouplets/word/1/%1.txt")
                       .arg(couplet_table()[0].glyph_ids[static_cast<size_t>(i)]));
        file.open(QIODevice::ReadOnly);
        texts.push_back(QString::fromLatin1(file.readAll()));
    }
    return texts;
}

const QString shallow = QStringLiteral("m 10 20\nl 12 22 80\nl 14 24\n");

} // namespace

class TestDepthChecks : public QObject {
    Q_OBJECT
private slots:
    void down_height_drop_data();
    void down_height_drop();
    void lines_against_the_bound_data();
    void lines_against_the_bound();
};

void TestDepthChecks::down_height_drop_data() {
    QTest::addColumn<double>("taught");
    QTest::addColumn<double>("wanted");
    QTest::addColumn<bool>("asks");
    QTest::newRow("the same") << 85.3 << 85.3 << false;
    QTest::newRow("15 below") << 85.3 << 70.3 << false;
    QTest::newRow("just past 15 below") << 85.3 << 70.29 << true;
    QTest::newRow("78 below") << 85.3 << 7.0 << true;
    QTest::newRow("above") << 85.3 << 120.0 << false;
}

void TestDepthChecks::down_height_drop() {
    QFETCH(double, taught);
    QFETCH(double, wanted);
    QFETCH(bool, asks);
    QCOMPARE(down_height_drop_needs_question(taught, wanted), asks);
}

void TestDepthChecks::lines_against_the_bound_data() {
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QStringList>("curve"); // [brush] points; empty: the default brush
    QTest::addColumn<QString>("down_height");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QString>("refused"); // "", "curve" or "point"
    QTest::addColumn<int>("character");
    QTest::addColumn<double>("depth");

    const Texts couplet = committed_upper_line();
    const QStringList brush;
    QTest::newRow("a committed couplet") << couplet << brush << "85.30" << 2.0 << "" << -1 << 0.0;
    // Its deepest points lie at the flat depth, written in hundredths.
    QTest::newRow("a committed couplet, no margin")
        << couplet << brush << "85.30" << 0.0 << "" << -1 << 0.0;
    QTest::newRow("a committed couplet at another down height")
        << couplet << brush << "60" << 2.0 << "" << -1 << 0.0;
    QTest::newRow("stroke file point l 10 100 0")
        << Texts{shallow, QStringLiteral("m 10 100\nl 10 100 0\n"), shallow} << brush << "85.30"
        << 2.0 << "point" << 1 << 85.3;
    // A file z is given against the reference down height: the depth stays.
    QTest::newRow("l 10 100 0 at down height 60") << Texts{QStringLiteral("m 10 100\nl 10 100 0\n")}
                                                  << brush << "60" << 2.0 << "point" << 0 << 85.3;
    QTest::newRow("just within the bound")
        << Texts{QStringLiteral("m 10 20 73.56\n")} << brush << "85.30" << 2.0 << "" << -1 << 0.0;
    QTest::newRow("just past the bound")
        << Texts{shallow, shallow, QStringLiteral("m 10 20 73.5\nl 11 21 75\n")} << brush << "85.30"
        << 2.0 << "point" << 2 << 11.8;
    QTest::newRow("a larger margin takes it")
        << Texts{QStringLiteral("m 10 20 73.5\n")} << brush << "85.30" << 3.0 << "" << -1 << 0.0;
    // A stroke the job would stop at hides nothing after it.
    QTest::newRow("a deep point after a stroke that does not parse")
        << Texts{QStringLiteral("m 10 20\nl 1 x\nm 30 40\nl 31 41 20\n")} << brush << "85.30" << 2.0
        << "point" << 0 << 65.3;
    QTest::newRow("curve 0 0.4, 20 12: 2.0 typed as 20")
        << Texts{shallow} << QStringList{"0 0.4", "20 12"} << "85.30" << 2.0 << "curve" << -1
        << 20.0;
    QTest::newRow("curve flat at 12 where 1.2 was meant")
        << Texts{shallow} << QStringList{"0 0.4", "0.6 5", "12 12"} << "85.30" << 2.0 << "curve"
        << -1 << 12.0;
    QTest::newRow("curve of a stiffer brush")
        << couplet << QStringList{"0 0.4", "1.2 12"} << "85.30" << 2.0 << "" << -1 << 0.0;
}

void TestDepthChecks::lines_against_the_bound() {
    QFETCH(Texts, texts);
    QFETCH(QStringList, curve);
    QFETCH(QString, down_height);
    QFETCH(double, margin);
    QFETCH(QString, refused);
    QFETCH(int, character);
    QFETCH(double, depth);
    const Parsed<BrushCurve> brush = BrushCurve::from_setting(curve);
    QVERIFY2(brush, qPrintable(brush.error()));
    const std::optional<DepthExcess> excess = depth_excess(texts, *brush, down_height, margin);
    QCOMPARE(excess.has_value(), !refused.isEmpty());
    if (!excess)
        return;
    QCOMPARE(excess->source, refused == "curve" ? DepthExcess::Source::brush_curve
                                                : DepthExcess::Source::stroke_point);
    QCOMPARE(excess->character, character);
    QVERIFY2(std::abs(excess->depth - depth) < 1e-9, qPrintable(QString::number(excess->depth)));
    QCOMPARE(excess->bound, brush_flat_depth() + margin);
}

QTEST_APPLESS_MAIN(TestDepthChecks)
#include "test_depth_checks.moc"
