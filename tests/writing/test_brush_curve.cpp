// The brush curve: the default rule, interpolation and its inverse, clamping at
// both ends, and the curves it refuses.
#include "writing/brush_curve.h"

#include <QtTest>

using Points = std::vector<BrushCurve::Point>;
Q_DECLARE_METATYPE(Points)

class TestBrushCurve : public QObject {
    Q_OBJECT
private slots:
    void default_curve_data();
    void default_curve();
    void several_points_data();
    void several_points();
    void refused_curves_data();
    void refused_curves();
    void setting_data();
    void setting();
};

void TestBrushCurve::default_curve_data() {
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("width");
    // armsim's brush: 0.4 at the surface, 1.19 per unit of depth, flat at 12.
    QTest::newRow("surface") << 0.0 << 0.4;
    QTest::newRow("1.5 deep") << 1.5 << 2.185;
    QTest::newRow("3.3 deep") << 3.3 << 4.327;
    QTest::newRow("5 deep") << 5.0 << 6.35;
    QTest::newRow("flat") << 11.6 / 1.19 << 12.0;
}

void TestBrushCurve::default_curve() {
    QFETCH(double, depth);
    QFETCH(double, width);
    const BrushCurve curve = BrushCurve::default_curve();
    QCOMPARE(curve.width_at(depth), width);
    QCOMPARE(curve.depth_for(width), depth);
    QCOMPARE(curve.flat_depth(), 11.6 / 1.19);
    // Thinner than the tip lifts the brush to the surface; wider than the brush
    // lying flat presses no deeper than flat; so do depths beyond the ends.
    QCOMPARE(curve.depth_for(0.0), 0.0);
    QCOMPARE(curve.depth_for(20.0), 11.6 / 1.19);
    QCOMPARE(curve.width_at(-1.0), 0.4);
    QCOMPARE(curve.width_at(30.0), 12.0);
}

void TestBrushCurve::several_points_data() {
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("width");
    QTest::newRow("before the first") << 0.0 << 0.5;
    QTest::newRow("first segment") << 1.5 << 1.5;
    QTest::newRow("knee") << 2.0 << 2.5;
    QTest::newRow("second segment") << 3.0 << 3.0;
    QTest::newRow("last point") << 4.0 << 3.5;
    QTest::newRow("beyond, flat") << 7.0 << 3.5;
}

void TestBrushCurve::several_points() {
    QFETCH(double, depth);
    QFETCH(double, width);
    QString error;
    const auto curve = BrushCurve::from_points({{1, 0.5}, {2, 2.5}, {4, 3.5}}, &error);
    QVERIFY2(curve, qPrintable(error));
    QCOMPARE(curve->width_at(depth), width);
    QCOMPARE(curve->depth_for(width), std::clamp(depth, 1.0, 4.0));
    QCOMPARE(curve->flat_depth(), 4.0);
    QCOMPARE(curve->points().size(), size_t(3));
}

void TestBrushCurve::refused_curves_data() {
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no point") << Points{} << "at least one point";
    QTest::newRow("depths out of order") << Points{{2, 1}, {1, 2}} << "depths must increase";
    QTest::newRow("equal depths") << Points{{2, 1}, {2, 2}} << "depths must increase";
    QTest::newRow("width falling") << Points{{1, 2}, {2, 1}} << "widths must increase";
    QTest::newRow("width flat") << Points{{1, 2}, {2, 2}} << "widths must increase";
    QTest::newRow("not a number") << Points{{1, 1}, {qQNaN(), 2}} << "not finite";
    QTest::newRow("infinite width") << Points{{1, 1}, {2, qInf()}} << "not finite";
    QTest::newRow("negative width") << Points{{1, -1}, {2, 2}} << "negative width";
}

void TestBrushCurve::refused_curves() {
    QFETCH(Points, points);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!BrushCurve::from_points(points, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// settings.ini's [brush] points, as QSettings hands them over (split at commas).
void TestBrushCurve::setting_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<Points>("points"); // empty: refused
    QTest::addColumn<QString>("reason");
    QTest::newRow("none: the default")
        << QStringList{} << BrushCurve::default_curve().points() << "";
    QTest::newRow("empty value: the default")
        << QStringList{QString()} << BrushCurve::default_curve().points() << "";
    QTest::newRow("measured") << QStringList{"1 1.5", " 3  4.2", "6 7.9 "}
                              << Points{{1, 1.5}, {3, 4.2}, {6, 7.9}} << "";
    QTest::newRow("width falling")
        << QStringList{"1 2", "2 3", "3 2.5"} << Points{} << "第3点的宽度2.5不大于前一点的3";
    QTest::newRow("width standing") << QStringList{"1 2", "2 2"} << Points{} << "宽度须随深度增加";
    QTest::newRow("depth back") << QStringList{"2 2", "1 3"} << Points{} << "深度须逐点增加";
    QTest::newRow("one number") << QStringList{"1 2", "3"} << Points{} << "第2点“3”";
    QTest::newRow("three numbers") << QStringList{"1 2 3"} << Points{} << "两个数";
    QTest::newRow("a word") << QStringList{"1 wide"} << Points{} << "两个数";
    QTest::newRow("one point") << QStringList{"1 2"} << Points{} << "至少需要两个点";
    QTest::newRow("negative depth") << QStringList{"-1 2", "1 3"} << Points{} << "深度不能为负";
    QTest::newRow("zero width") << QStringList{"0 0", "1 3"} << Points{} << "宽度须大于0";
}

void TestBrushCurve::setting() {
    QFETCH(QStringList, entries);
    QFETCH(Points, points);
    QFETCH(QString, reason);
    QString error;
    const auto curve = BrushCurve::from_setting(entries, &error);
    QCOMPARE(bool(curve), !points.empty());
    if (!curve) {
        QVERIFY2(error.contains(reason), qPrintable(error));
        return;
    }
    QCOMPARE(curve->points().size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        QCOMPARE(curve->points()[k].depth, points[k].depth);
        QCOMPARE(curve->points()[k].width, points[k].width);
    }
}

QTEST_APPLESS_MAIN(TestBrushCurve)
#include "test_brush_curve.moc"
