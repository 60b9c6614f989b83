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
};

void TestBrushCurve::default_curve_data() {
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("width");
    // Half-widths 8..40 source units scaled by 2 x 120/1024: the linear 1.5..5 rule.
    QTest::newRow("first point") << 1.5 << 1.875;
    QTest::newRow("last point") << 5.0 << 9.375;
    QTest::newRow("half way") << 3.25 << 5.625;
    QTest::newRow("a quarter") << 2.375 << 3.75;
}

void TestBrushCurve::default_curve() {
    QFETCH(double, depth);
    QFETCH(double, width);
    const BrushCurve curve = BrushCurve::default_curve();
    QCOMPARE(curve.width_at(depth), width);
    QCOMPARE(curve.depth_for(width), depth);
    QCOMPARE(curve.flat_depth(), 5.0);
    // Thinner than the thinnest line still presses to the first depth, wider
    // than the widest to the last; so do depths beyond the ends.
    QCOMPARE(curve.depth_for(0.0), 1.5);
    QCOMPARE(curve.depth_for(1.0), 1.5);
    QCOMPARE(curve.depth_for(20.0), 5.0);
    QCOMPARE(curve.width_at(0.0), 1.875);
    QCOMPARE(curve.width_at(9.0), 9.375);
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

QTEST_APPLESS_MAIN(TestBrushCurve)
#include "test_brush_curve.moc"
