// 画笔测试 on armsim: the test pattern written through the simulated arm, its strokes'
// widths read back from the sheet as an operator reads them with a ruler, against the
// controller's default brush curve.

#include "arm_model.h"
#include "glyphs/brush_curve.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"
#include "sheet_render.h"
#include "sim_frames.h"

#include <QtTest>

using armsim::SheetImage;
using armsim::SheetLayout;
using armsim::Vec3;

class TestBrushTestPattern : public QObject {
    Q_OBJECT
private slots:
    void widths_on_the_sheet_follow_the_curve();
};

void TestBrushTestPattern::widths_on_the_sheet_follow_the_curve() {
    armsim::SimConfig config;
    config.speed = 1000;
    armsim::ArmModel model(config);
    const QStringList strokes = cut_strokes(brush_test_pattern());
    const std::vector<double>& depths = brush_test_depths();
    QCOMPARE(strokes.size(), brush_test_long_stroke_index() + 1); // the short ones, the long one
    int number = 1;
    for (const QString& stroke : strokes) {
        const StrokeParse parsed = parse_stroke(stroke, QStringLiteral("85.30"));
        QVERIFY2(parsed.path, qPrintable(parsed.error));
        std::vector<Vec3> points;
        for (const PathPoint& p : parsed.path->points)
            points.push_back(Vec3{p.x, p.y, p.z});
        for (const armsim::Bytes& frame : sim_frames::path(number++, points))
            model.handle_frame(frame);
    }
    for (double t = 0; t < 10 && !model.motion().idle(); t += 0.02) {
        model.report_sent();
        model.tick(0.02);
    }
    QVERIFY(model.motion().idle());

    const double scale = 20; // a twentieth of a unit a pixel
    const SheetImage image = render_sheet(model.sheet(), scale);
    const SheetLayout layout = layout_sheet(model.sheet(), scale);
    const int top = int(std::ceil(layout.gap * scale));
    const BrushCurve curve = BrushCurve::default_curve();
    for (int k = 0; k < int(depths.size()); ++k) {
        // Across the stroke at its middle, in the writer's view.
        const BrushTestStroke s = brush_test_stroke(k);
        const double arm_x = WORK_SPACE_X / 2 - s.x;
        const double arm_y = WORK_SPACE_Y - (s.y_top + s.y_bottom) / 2;
        const int row = top + int((arm_y - layout.min_y) * scale);
        const int centre = layout.strip_left_px(0) + int((layout.max_x - arm_x) * scale);
        const auto ink = [&](int column) { return image.pixel(column, row)[0] < 136; };
        QVERIFY2(ink(centre), qPrintable(QStringLiteral("no ink at stroke %1").arg(k + 1)));
        int left = centre, right = centre;
        while (ink(left - 1))
            --left;
        while (ink(right + 1))
            ++right;
        const double width = (right - left + 1) / scale;
        QVERIFY2(qAbs(width - curve.width_at(depths[k])) <= 0.1,
                 qPrintable(QStringLiteral("stroke %1, %2 deep: %3 wide on the sheet, %4 by the "
                                           "curve")
                                .arg(k + 1)
                                .arg(depths[k])
                                .arg(width)
                                .arg(curve.width_at(depths[k]))));
    }
}

QTEST_APPLESS_MAIN(TestBrushTestPattern)
#include "test_brush_test_pattern.moc"
