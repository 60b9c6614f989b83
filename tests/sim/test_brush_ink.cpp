// The simulated brush's ink: its density against the figures it is given, and the
// sheet it leaves, fading along a long stroke, refilled at the ink stone, dry streaks.

#include "arm_model.h"
#include "sheet_render.h"
#include "sim_frames.h"

#include <QtTest>

#include <cmath>

using armsim::ArmModel;
using armsim::BrushInk;
using armsim::InkFigures;
using armsim::InkTrace;
using armsim::Vec3;
using namespace sim_frames;

class TestBrushInk : public QObject {
    Q_OBJECT
private slots:
    void density_against_its_figures_data();
    void density_against_its_figures();
    void a_long_stroke_fades_and_the_ink_stone_refills();
};

void TestBrushInk::density_against_its_figures_data() {
    QTest::addColumn<double>("capacity");
    QTest::addColumn<double>("use");
    QTest::addColumn<QString>("curve"); // empty: the default
    QTest::addColumn<double>("dry_below");
    QTest::addColumn<double>("area"); // path length times width drawn since the dip
    QTest::addColumn<double>("density");
    QTest::addColumn<bool>("dry");

    // The default load: black for 0.69 of 3930 (2711.7), then fading by e every
    // 1218.3 (0.31 of it) of area.
    const double black = 3930 * 0.69, fold = 3930 * 0.31;
    QTest::newRow("fresh dip") << 3930.0 << 1.0 << "" << 0.1 << 0.0 << 1.0 << false;
    QTest::newRow("belly still full") << 3930.0 << 1.0 << "" << 0.1 << 2600.0 << 1.0 << false;
    QTest::newRow("one fold into the fade")
        << 3930.0 << 1.0 << "" << 0.1 << black + fold << std::exp(-1.0) << false;
    QTest::newRow("below the dry line")
        << 3930.0 << 1.0 << "" << 0.1 << black + 1400 << std::exp(-1400 / fold) << true;
    QTest::newRow("twice the capacity") << 7860.0 << 1.0 << "" << 0.1 << 3930.0 << 1.0 << false;
    QTest::newRow("twice the use")
        << 3930.0 << 2.0 << "" << 0.1 << 1965.0 << std::exp(-1.0) << false;
    QTest::newRow("density as the load")
        << 1000.0 << 1.0 << "0 0,1 1" << 0.1 << 1000.0 << std::exp(-1.0) << false;
    QTest::newRow("dry sooner") << 3930.0 << 1.0 << "" << 0.5 << black + 588
                                << std::exp(-588 / fold) << true;
    QTest::newRow("a brush that empties")
        << 1000.0 << 1.0 << "0 0.5,1 1" << 0.0 << 5000.0 << 0.5 << false;
}

void TestBrushInk::density_against_its_figures() {
    QFETCH(double, capacity);
    QFETCH(double, use);
    QFETCH(QString, curve);
    QFETCH(double, dry_below);
    QFETCH(double, area);
    QFETCH(double, density);
    QFETCH(bool, dry);
    InkFigures figures;
    figures.capacity = capacity;
    figures.use = use;
    figures.dry_below = dry_below;
    if (!curve.isEmpty())
        QCOMPARE(armsim::parse_density_curve(curve.toStdString(), figures.density), std::string());
    BrushInk ink(figures);
    // In pieces the size the sheet lays them: half a unit of a stroke 5 wide.
    for (double drawn = 0; drawn < area - 1e-9; drawn += 2.5)
        ink.draw(0.5, std::min(5.0, (area - drawn) / 0.5));
    QVERIFY2(std::abs(ink.density() - density) < 0.01, qPrintable(QString::number(ink.density())));
    QCOMPARE(ink.dry(), dry);
    ink.dip();
    QCOMPARE(ink.density(), 1.0);
}

namespace {

constexpr double paper_z = 85.3;

void run(ArmModel& model, double seconds) {
    for (double t = 0; t < seconds; t += 0.02) {
        model.report_sent();
        model.tick(0.02);
    }
}

// A straight stroke 3.3 deep (4.33 wide) from y0 to y1 at x, come to from above.
void stroke(ArmModel& model, int number, double x, double y0, double y1) {
    const double z = paper_z - 3.3;
    for (const Bytes& frame :
         path(number, {Vec3{x, y0, 95}, Vec3{x, y0, z}, Vec3{x, y1, z}, Vec3{x, y1, 95}}))
        model.handle_frame(frame);
    run(model, 2);
}

// The traces laid between y0 and y1 (paper y) along the line at x.
std::vector<InkTrace> traces_between(const ArmModel& model, double x, double y0, double y1) {
    const double lo = std::min(y0, y1), hi = std::max(y0, y1);
    std::vector<InkTrace> out;
    for (const InkTrace& t : model.sheet().traces(0))
        if (std::abs(t.x0 - x) < 0.01 && std::min(t.y0, t.y1) >= lo && std::max(t.y0, t.y1) <= hi)
            out.push_back(t);
    return out;
}

} // namespace

// A brush of 400 ink (276 of it black), dry below a fifth of its load, draws a stroke
// of 100 units 4.33 wide: black at its start, fading, dry and broken at its end; a visit to the ink
// stone fills it again, and the next stroke starts black.
void TestBrushInk::a_long_stroke_fades_and_the_ink_stone_refills() {
    armsim::SimConfig config;
    config.speed = 2000;
    config.table_time = 0;
    config.ink.capacity = 400;
    config.ink.dry_below = 0.2;
    ArmModel model(config);
    model.handle_frame(point_move(3, Vec3{0, -300, 95}));
    run(model, 1);
    stroke(model, 1, 0, -320, -420);
    const std::vector<InkTrace> first = traces_between(model, 0, -320, -420);
    QVERIFY(first.size() > 100);
    QCOMPARE(first.front().density, 1.0f);
    QVERIFY(!first.front().dry);
    QVERIFY2(first.back().density < 0.35f, qPrintable(QString::number(first.back().density)));
    QVERIFY(first.back().dry);
    for (size_t k = 1; k < first.size(); ++k)
        QVERIFY(first[k].density <= first[k - 1].density);

    // Dry: across the stroke's last 20 units, some of its middle is bare paper.
    const armsim::SheetImage image = armsim::render_sheet(model.sheet(), 2);
    const armsim::SheetLayout layout = armsim::layout_sheet(model.sheet(), 2);
    const int column = layout.strip_left_px(0) + int(std::lround((layout.max_x - 0) * 2));
    const int top = int(std::ceil(layout.gap * 2));
    int bare = 0, inked = 0;
    for (double y = -419; y < -400; y += 0.5) {
        const int row = top + int((y - layout.min_y) * 2);
        const std::uint8_t red = image.pixel(column, row)[0];
        bare += red > 240;
        inked += red < 240;
    }
    QVERIFY2(bare > 3 && inked > 3, qPrintable(QStringLiteral("%1 %2").arg(bare).arg(inked)));

    model.handle_frame(
        point_move(3, Vec3{config.ink_stone[0], config.ink_stone[1], config.ink_stone[2]}));
    run(model, 1);
    QCOMPARE(model.sheet().brush_ink().load(), 1.0);
    stroke(model, 2, 20, -320, -330);
    const std::vector<InkTrace> second = traces_between(model, 20, -320, -330);
    QVERIFY(!second.empty());
    QCOMPARE(second.back().density, 1.0f);
}

QTEST_APPLESS_MAIN(TestBrushInk)
#include "test_brush_ink.moc"
