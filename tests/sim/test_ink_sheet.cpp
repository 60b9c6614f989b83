// The ink the simulated brush leaves, drawn as the writer sees the paper.

#include "arm_model.h"
#include "glyphs/brush_curve.h"
#include "sheet_render.h"
#include "sim_frames.h"

#include <QtTest>

using armsim::ArmModel;
using armsim::SheetImage;
using armsim::SheetLayout;
using armsim::Vec3;
using namespace sim_frames;

namespace {

constexpr double paper_z = 85.3;

struct Pixel {
    int column;
    int row;
};

ArmModel make_model() {
    armsim::SimConfig config;
    config.speed = 1000;
    config.table_time = 0;
    config.paper_z = paper_z;
    return ArmModel(config);
}

void run(ArmModel& model, double seconds = 2.0) {
    for (double t = 0; t < seconds; t += 0.02) {
        model.report_sent();
        model.tick(0.02);
    }
}

bool near_z(const ArmModel& model, double z) {
    return qAbs(model.motion().position().z - z) < 0.01;
}

// One stroke: from above the first point down to it, along the points, up again.
void write_stroke(ArmModel& model, int number, const std::vector<Vec3>& points) {
    std::vector<Vec3> all{Vec3{points.front().x, points.front().y, 95}};
    all.insert(all.end(), points.begin(), points.end());
    all.push_back(Vec3{points.back().x, points.back().y, 95});
    for (const armsim::Bytes& frame : path(number, all))
        model.handle_frame(frame);
    run(model);
}

int strip_top(const SheetLayout& layout) {
    return int(std::ceil(layout.gap * layout.scale));
}

// Inked at least half, on a strip (the table between the strips is no paper).
bool is_ink(const SheetImage& image, const SheetLayout& layout, int column, int row) {
    if (row < strip_top(layout) || row >= strip_top(layout) + layout.strip_height_px())
        return false;
    for (std::size_t k = 0; k < layout.strips; ++k) {
        const int left = layout.strip_left_px(k);
        if (column >= left && column < left + layout.strip_width_px())
            return image.pixel(column, row)[0] < 136;
    }
    return false;
}

QList<Pixel> ink_pixels(const SheetImage& image, const SheetLayout& layout) {
    QList<Pixel> pixels;
    for (int row = 0; row < image.height; ++row)
        for (int col = 0; col < image.width; ++col)
            if (is_ink(image, layout, col, row))
                pixels << Pixel{col, row};
    return pixels;
}

// Centres of the runs of ink down one column, top to bottom, and their lengths.
QList<QPair<double, int>> ink_runs(const SheetImage& image, const SheetLayout& layout, int column) {
    QList<QPair<double, int>> runs;
    int start = -1;
    for (int row = 0; row <= image.height; ++row) {
        const bool ink = row < image.height && is_ink(image, layout, column, row);
        if (ink && start < 0)
            start = row;
        if (!ink && start >= 0) {
            runs << qMakePair((start + row) / 2.0, row - start);
            start = -1;
        }
    }
    return runs;
}

} // namespace

class TestInkSheet : public QObject {
    Q_OBJECT
private slots:
    void ink_lies_where_the_brush_went_data();
    void ink_lies_where_the_brush_went();
    void width_follows_depth_data();
    void width_follows_depth();
    void width_lags_behind_depth();
    void the_tip_trails_behind_the_handle();
    void the_first_path_comes_down_from_above();
    void travel_between_paths_data();
    void travel_between_paths();
    void the_table_carries_the_paper();
    void each_line_is_a_strip_of_its_own();
};

void TestInkSheet::ink_lies_where_the_brush_went_data() {
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("y0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("y1");
    QTest::addColumn<QString>("side"); // the half of the picture that holds all the ink
    QTest::newRow("toward -x, right") << -5.0 << -365.0 << -55.0 << -365.0 << "right";
    QTest::newRow("toward +x, left") << 5.0 << -365.0 << 55.0 << -365.0 << "left";
    QTest::newRow("toward the far end, up") << 0.0 << -375.0 << 0.0 << -425.0 << "top";
    QTest::newRow("toward the base, down") << 0.0 << -355.0 << 0.0 << -305.0 << "bottom";
}

void TestInkSheet::ink_lies_where_the_brush_went() {
    QFETCH(double, x0);
    QFETCH(double, y0);
    QFETCH(double, x1);
    QFETCH(double, y1);
    QFETCH(QString, side);
    ArmModel model = make_model();
    const double z = paper_z - 3; // 3.97 wide
    write_stroke(model, 1, {Vec3{x0, y0, z}, Vec3{x1, y1, z}});
    const double scale = 2;
    const SheetImage image = render_sheet(model.sheet(), scale);
    const SheetLayout layout = layout_sheet(model.sheet(), scale);
    QCOMPARE(layout.strips, std::size_t(1));

    const QList<Pixel> ink = ink_pixels(image, layout);
    // A stroke of about 50 by 4 units covers some 800 pixels at this scale.
    QVERIFY2(ink.size() > 650 && ink.size() < 1000, qPrintable(QString::number(ink.size())));
    const double half_w = image.width / 2.0, half_h = image.height / 2.0;
    for (const Pixel& p : ink) {
        const bool in_side = side == "right"  ? p.column > half_w
                             : side == "left" ? p.column < half_w
                             : side == "top"  ? p.row < half_h
                                              : p.row > half_h;
        QVERIFY2(in_side, qPrintable(QStringLiteral("%1, %2").arg(p.column).arg(p.row)));
    }

    // Nothing outside the stroke's own footprint: the moves above the paper leave none.
    const int top = strip_top(layout);
    const auto column_of = [&](double x) {
        return layout.strip_left_px(0) + (layout.max_x - x) * scale;
    };
    const auto row_of = [&](double y) { return top + (y - layout.min_y) * scale; };
    const double margin = (armsim::Brush().width(3) / 2) * scale + 1;
    for (const Pixel& p : ink) {
        const double c = p.column + 0.5, r = p.row + 0.5;
        QVERIFY(c >= std::min(column_of(x0), column_of(x1)) - margin &&
                c <= std::max(column_of(x0), column_of(x1)) + margin &&
                r >= std::min(row_of(y0), row_of(y1)) - margin &&
                r <= std::max(row_of(y0), row_of(y1)) + margin);
    }
}

void TestInkSheet::width_follows_depth_data() {
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("width"); // units across the stroke
    // The tip's 0.4 and 1.19 per unit of depth, no wider than 12 where the brush lies flat.
    QTest::newRow("above the paper") << -1.0 << 0.0;
    QTest::newRow("touching the surface") << 0.0 << 0.0;
    QTest::newRow("0.5 deep") << 0.5 << 0.995;
    QTest::newRow("1.5 deep") << 1.5 << 2.185;
    QTest::newRow("3.3 deep") << 3.3 << 4.327;
    QTest::newRow("5 deep") << 5.0 << 6.35;
    QTest::newRow("8 deep") << 8.0 << 9.92;
    QTest::newRow("just before flat") << 9.6 << 11.824;
    QTest::newRow("flat") << 9.75 << 12.0;
    QTest::newRow("pressed past flat") << 30.0 << 12.0;
}

void TestInkSheet::width_follows_depth() {
    QFETCH(double, depth);
    QFETCH(double, width);
    ArmModel model = make_model();
    write_stroke(model, 1, {Vec3{30, -365, paper_z - depth}, Vec3{-30, -365, paper_z - depth}});
    const double scale = 4;
    const SheetImage image = render_sheet(model.sheet(), scale);
    const auto runs = ink_runs(image, layout_sheet(model.sheet(), scale), image.width / 2);
    QCOMPARE(runs.size(), width > 0 ? 1 : 0);
    if (width > 0)
        QVERIFY2(qAbs(runs[0].second - width * scale) <= 1.5,
                 qPrintable(QString::number(runs[0].second)));
    QCOMPARE(armsim::Brush().width(depth), width);
    // The controller's default brush curve is this brush.
    if (depth > 0)
        QCOMPARE(BrushCurve::default_curve().width_at(depth), width);
}

// The bristles take some travel to spread: along a slope from 1 to 6 deep the width
// falls behind the depth's by the slope times the lag (1 unit), and catches up within a
// few units once the depth holds.
void TestInkSheet::width_lags_behind_depth() {
    armsim::BrushOnPaper brush;
    brush.touch(0, 0, 1);
    QCOMPARE(brush.footprint().width, armsim::Brush().width(1));
    const int steps = 100;
    const double run = 10, step = std::hypot(run, 5) / steps;
    armsim::Footprint f;
    for (int k = 1; k <= steps; ++k)
        f = brush.move_to(run * k / steps, 0, 1 + 5.0 * k / steps, step);
    const double slope = (armsim::Brush().width(6) - armsim::Brush().width(1)) / (step * steps);
    const double behind = armsim::Brush().width(6) - f.width;
    // (Less half a step: the width is taken at the end of each piece of travel.)
    QVERIFY2(qAbs(behind - slope * (armsim::Brush().lag - step / 2)) < 0.005,
             qPrintable(QString::number(behind)));
    for (int k = 1; k <= 10; ++k)
        f = brush.move_to(run + 0.1 * k, 0, 6, 0.1); // one lag further: 63 % made up
    QVERIFY2(qAbs(armsim::Brush().width(6) - f.width - behind / M_E) < 0.01,
             qPrintable(QString::number(f.width)));
    for (int k = 1; k <= 40; ++k)
        f = brush.move_to(run + 1 + 0.1 * k, 0, 6, 0.1);
    QVERIFY(qAbs(armsim::Brush().width(6) - f.width) < 0.01);
    // Lifting gathers the bristles the same way.
    for (int k = 1; k <= 10; ++k)
        f = brush.move_to(run + 5, 0, 6 - 0.5 * k, 0.5);
    QVERIFY(f.width > armsim::Brush().width(1) && f.width < armsim::Brush().width(3));
}

// The tip trails behind the handle, like a towed point, at most one unit per unit of
// depth: the footprint is a teardrop along the motion, and at a turn the tip cuts the
// inner corner.
void TestInkSheet::the_tip_trails_behind_the_handle() {
    armsim::BrushOnPaper brush;
    brush.touch(0, 0, 4);
    QCOMPARE(brush.footprint().width, armsim::Brush().width(4));
    armsim::Footprint f;
    for (int k = 1; k <= 20; ++k)
        f = brush.move_to(k * 0.5, 0, 4, 0.5);
    QVERIFY(qAbs(f.tip_x - (10 - 4)) < 1e-9 && qAbs(f.tip_y) < 1e-9);
    for (int k = 1; k <= 4; ++k)
        f = brush.move_to(10, k * 0.5, 4, 0.5); // turned to +y: the tip is drawn in after
    QVERIFY2(f.tip_x > 6 && f.tip_x < 10 && f.tip_y > 0 && f.tip_y < 2,
             qPrintable(QStringLiteral("%1, %2").arg(f.tip_x).arg(f.tip_y)));
    QVERIFY(qAbs(std::hypot(f.tip_x - 10, f.tip_y - 2) - 4) < 1e-9);
    // Shallower, the tip comes closer; off the paper and down again it starts under it.
    f = brush.move_to(10, 2.5, 1, 0.5);
    QVERIFY(std::hypot(f.tip_x - 10, f.tip_y - 2.5) <= 1 + 1e-9);
    brush.lift();
    QVERIFY(!brush.on_paper());
    brush.touch(20, 20, 0);
    QCOMPARE(brush.footprint().tip_x, 20.0);
    QCOMPARE(brush.footprint().width, armsim::Brush().tip_width);
}

// A character's first path begins right on the paper after the arm came from its zero
// position: the brush comes down onto the start from above instead of slanting in.
void TestInkSheet::the_first_path_comes_down_from_above() {
    ArmModel model = make_model();
    const double z = paper_z - 3;
    for (const armsim::Bytes& frame : path(1, {Vec3{30, -400, z}, Vec3{-30, -400, z}}))
        model.handle_frame(frame);
    run(model);
    double min_x = 1e9, max_x = -1e9;
    for (const armsim::InkTrace& t : model.sheet().traces(0)) {
        for (auto [x, w] : {std::pair{t.x0, t.w0}, std::pair{t.x1, t.w1}}) {
            QVERIFY2(qAbs(t.y0 + 400) <= 3 && qAbs(t.y1 + 400) <= 3, "ink off the stroke's line");
            min_x = std::min(min_x, x - w / 2);
            max_x = std::max(max_x, x + w / 2);
        }
    }
    const double half = armsim::Brush().width(3) / 2;
    QVERIFY2(max_x <= 30 + half + 1e-9, qPrintable(QString::number(max_x)));
    QVERIFY2(min_x >= -30 - half - 1e-9, qPrintable(QString::number(min_x)));
}

void TestInkSheet::travel_between_paths_data() {
    QTest::addColumn<int>("lift"); // pen-lift height sent to the arm; -1: the arm's own
    QTest::addColumn<bool>("dragged");
    QTest::newRow("the arm's own lift") << -1 << false;
    QTest::newRow("lift 5") << 5 << false;
    QTest::newRow("lift 0 drags the brush") << 0 << true;
}

// Two strokes whose ends stay on the paper, one above the other; the brush goes from the
// first one's end straight over to the second one's start.
void TestInkSheet::travel_between_paths() {
    QFETCH(int, lift);
    QFETCH(bool, dragged);
    ArmModel model = make_model();
    if (lift >= 0)
        model.handle_frame(command(67, 3, {std::uint8_t(lift)}));
    for (const armsim::Bytes& frame : path(1, {Vec3{20, -415, 82}, Vec3{-20, -415, 82}}))
        model.handle_frame(frame);
    for (const armsim::Bytes& frame : path(2, {Vec3{-20, -315, 82}, Vec3{20, -315, 82}}))
        model.handle_frame(frame);
    run(model);
    const double scale = 2;
    const SheetImage image = render_sheet(model.sheet(), scale);
    const SheetLayout layout = layout_sheet(model.sheet(), scale);
    const int column = layout.strip_left_px(0) + int((layout.max_x + 20) * scale);
    QCOMPARE(ink_runs(image, layout, column).size(), dragged ? 1 : 2);
    QVERIFY(near_z(model, 82)); // ends on the paper: the lift is only between paths
}

void TestInkSheet::the_table_carries_the_paper() {
    ArmModel model = make_model();
    const std::vector<Vec3> stroke{Vec3{20, -365, 82}, Vec3{-20, -365, 82}};
    write_stroke(model, 1, stroke);
    model.handle_frame(table_position(150));
    run(model, 0.1);
    write_stroke(model, 1, stroke);
    const double scale = 2;
    const SheetImage image = render_sheet(model.sheet(), scale);
    const SheetLayout layout = layout_sheet(model.sheet(), scale);
    QCOMPARE(layout.strips, std::size_t(1));
    // The second character lies 150 units nearer the base: below the first.
    const auto runs = ink_runs(image, layout, image.width / 2);
    QCOMPARE(runs.size(), 2);
    QVERIFY2(qAbs(runs[1].first - runs[0].first - 150 * scale) <= 1.0,
             qPrintable(QStringLiteral("%1, %2").arg(runs[0].first).arg(runs[1].first)));
}

void TestInkSheet::each_line_is_a_strip_of_its_own() {
    ArmModel model = make_model();
    const std::vector<Vec3> stroke{Vec3{20, -365, 82}, Vec3{-20, -365, 82}};
    for (double position : {0.0, 150.0, 0.0}) { // the second line begins at 0 again
        model.handle_frame(table_position(position));
        run(model, 0.1);
        write_stroke(model, 1, stroke);
        write_stroke(model, 2, {Vec3{0, -345, 82}, Vec3{0, -385, 82}}); // same character
    }
    const double scale = 2;
    const SheetImage image = render_sheet(model.sheet(), scale);
    const SheetLayout layout = layout_sheet(model.sheet(), scale);
    QCOMPARE(layout.strips, std::size_t(2));
    // The first line hangs on the right, the second on its left.
    const int first = layout.strip_left_px(0) + layout.strip_width_px() / 2;
    const int second = layout.strip_left_px(1) + layout.strip_width_px() / 2;
    QVERIFY(second < image.width / 2 && first > image.width / 2);
    QCOMPARE(ink_runs(image, layout, first).size(), 2);
    QCOMPARE(ink_runs(image, layout, second).size(), 1);

    // A day of writing keeps the latest strips only; the newest stays on the left.
    for (int line = 0; line < 12; ++line)
        write_stroke(model, 1, {Vec3{0, -345, 82}, Vec3{0, -385, 82}});
    QCOMPARE(model.sheet().strip_count(), armsim::InkSheet::max_strips);
    QCOMPARE(model.sheet().traces(0).size(), model.sheet().traces(1).size());
}

QTEST_APPLESS_MAIN(TestInkSheet)
#include "test_ink_sheet.moc"
