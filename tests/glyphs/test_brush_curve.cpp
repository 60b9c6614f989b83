// The brush curve: the default rule, interpolation and its inverse, clamping at
// both ends, and the curves it refuses.
#include "glyphs/brush_curve.h"

#include <QtTest>

#include <cmath>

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
    const Parsed<BrushCurve> curve = BrushCurve::from_points({{1, 0.5}, {2, 2.5}, {4, 3.5}});
    QVERIFY2(curve, qPrintable(curve.error()));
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
    QTest::newRow("too deep") << Points{{0, 0.4}, {1e308, 12}} << "beyond depths 0 to 30";
    QTest::newRow("too wide") << Points{{0, 0.4}, {9, 1e308}} << "widths up to 40";
    QTest::newRow("above the paper") << Points{{-1, 0.4}, {9, 12}} << "beyond depths";
}

void TestBrushCurve::refused_curves() {
    QFETCH(Points, points);
    QFETCH(QString, reason);
    const Parsed<BrushCurve> curve = BrushCurve::from_points(points);
    QVERIFY(!curve);
    QVERIFY2(curve.error().contains(reason), qPrintable(curve.error()));
}

// settings.ini's [brush] points, as QSettings hands them over (split at commas).
void TestBrushCurve::setting_data() {
    using Reason = BrushSettingRefusal::Reason;
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<Points>("points"); // empty: refused
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("point");    // the point at fault, from 1
    QTest::addColumn<double>("value"); // its depth or width at fault
    QTest::newRow("none: the default")
        << QStringList{} << BrushCurve::default_curve().points() << 0 << 0 << 0.0;
    QTest::newRow("empty value: the default")
        << QStringList{QString()} << BrushCurve::default_curve().points() << 0 << 0 << 0.0;
    QTest::newRow("measured") << QStringList{"1 1.5", " 3  4.2", "6 7.9 "}
                              << Points{{1, 1.5}, {3, 4.2}, {6, 7.9}} << 0 << 0 << 0.0;
    QTest::newRow("at the bounds")
        << QStringList{"0 0.1", "30 40"} << Points{{0, 0.1}, {30, 40}} << 0 << 0 << 0.0;
    QTest::newRow("width falling") << QStringList{"1 2", "2 3", "3 2.5"} << Points{}
                                   << int(Reason::width_not_increasing) << 3 << 2.5;
    QTest::newRow("width standing")
        << QStringList{"1 2", "2 2"} << Points{} << int(Reason::width_not_increasing) << 2 << 2.0;
    QTest::newRow("depth back") << QStringList{"2 2", "1 3"} << Points{}
                                << int(Reason::depth_not_increasing) << 2 << 1.0;
    QTest::newRow("one number") << QStringList{"1 2", "3"} << Points{}
                                << int(Reason::not_two_numbers) << 2 << 0.0;
    QTest::newRow("three numbers")
        << QStringList{"1 2 3"} << Points{} << int(Reason::not_two_numbers) << 1 << 0.0;
    QTest::newRow("a word") << QStringList{"1 wide"} << Points{} << int(Reason::not_two_numbers)
                            << 1 << 0.0;
    QTest::newRow("beyond a double")
        << QStringList{"0 0.4", "1e309 12"} << Points{} << int(Reason::not_two_numbers) << 2 << 0.0;
    QTest::newRow("one point") << QStringList{"1 2"} << Points{} << int(Reason::too_few_points) << 0
                               << 0.0;
    QTest::newRow("negative depth")
        << QStringList{"-1 2", "1 3"} << Points{} << int(Reason::negative_depth) << 1 << -1.0;
    QTest::newRow("zero width") << QStringList{"0 0", "1 3"} << Points{}
                                << int(Reason::width_not_positive) << 1 << 0.0;
    // 9.0 typed as 90: the brush would press 90 below the paper.
    QTest::newRow("a typing slip, 90 for 9.0")
        << QStringList{"0 0.4", "90 12"} << Points{} << int(Reason::too_deep) << 2 << 90.0;
    QTest::newRow("a depth of 1e308")
        << QStringList{"0 0.4", "1e308 12"} << Points{} << int(Reason::too_deep) << 2 << 1e308;
    QTest::newRow("a width of 1e308")
        << QStringList{"0 0.4", "9 1e308"} << Points{} << int(Reason::too_wide) << 2 << 1e308;
    QTest::newRow("just too deep")
        << QStringList{"0 0.4", "30.01 12"} << Points{} << int(Reason::too_deep) << 2 << 30.01;
}

void TestBrushCurve::setting() {
    QFETCH(QStringList, entries);
    QFETCH(Points, points);
    QFETCH(int, reason);
    QFETCH(int, point);
    QFETCH(double, value);
    const BrushSetting setting = BrushCurve::read_setting(entries);
    QCOMPARE(bool(setting.curve), !points.empty());
    const Parsed<BrushCurve> curve = BrushCurve::from_setting(entries);
    const QString error = curve.error();
    QCOMPARE(bool(curve), !points.empty());
    if (!setting.curve) {
        QCOMPARE(int(setting.refusal.reason), reason);
        QCOMPARE(setting.refusal.point, point);
        QCOMPARE(setting.refusal.value, value);
        QCOMPARE(error, describe_brush_refusal(setting.refusal));
        return;
    }
    QCOMPARE(setting.curve->points().size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        QCOMPARE(setting.curve->points()[k].depth, points[k].depth);
        QCOMPARE(setting.curve->points()[k].width, points[k].width);
    }
    // Every depth the curve gives is one the arm can be sent.
    for (double width = 0; width <= 2 * brush_max_width; width += 0.5)
        QVERIFY(std::isfinite(setting.curve->depth_for(width)));
}

QTEST_APPLESS_MAIN(TestBrushCurve)
#include "test_brush_curve.moc"
