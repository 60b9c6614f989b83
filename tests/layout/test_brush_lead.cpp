// The lead for a brush whose width lags its depth: strokes written through armsim's
// own brush with and without it, and what the lead does to a stroke's points.

#include "glyphs/glyph_converter.h"
#include "glyphs/stroke_parser.h"
#include "layout/brush_lead.h"
#include "tests/support/written_sheet.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(GlyphStroke)

namespace {

// A straight stroke along x from (20, 70): (position along it, width) pairs.
GlyphStroke straight_stroke(const std::vector<std::pair<double, double>>& profile) {
    GlyphStroke stroke;
    for (const auto& [along, width] : profile)
        stroke.push_back(GlyphPoint{int(std::lround((20 + along) * glyph_xy_unit)), 7000,
                                    int(std::lround(width * glyph_width_unit))});
    return stroke;
}

// The width of armsim's brush as it stood at each of the stroke's points (its last
// footprint there), writing `written` through its motion and brush.
std::vector<double> widths_laid(const GlyphStroke& stroke, const GlyphStroke& written) {
    GlyphRecord glyph;
    glyph.strokes.push_back(written);
    const armsim::InkSheet sheet = written_sheet::write(
        {glyph_stroke_text(glyph, BrushCurve::default_curve())}, armsim::Brush{}, 0);
    std::vector<double> out;
    for (const GlyphPoint& p : stroke) {
        // The file's box lands on the paper turned a half turn.
        const double x = WORK_SPACE_X / 2 - double(p.x) / glyph_xy_unit;
        const double y = WORK_SPACE_Y - double(p.y) / glyph_xy_unit;
        double nearest = 1e9, width = 0;
        for (const armsim::InkTrace& t : sheet.traces(0)) {
            if (t.w1 == 0) // a tail toward the trailing tip
                continue;
            const double d = std::hypot(t.x1 - x, t.y1 - y);
            if (d <= nearest + 1e-9)
                nearest = d, width = t.w1;
        }
        out.push_back(width);
    }
    return out;
}

// The widest footprint anywhere along a stroke written as `written`.
double widest_laid(const GlyphStroke& written) {
    GlyphRecord glyph;
    glyph.strokes.push_back(written);
    const armsim::InkSheet sheet = written_sheet::write(
        {glyph_stroke_text(glyph, BrushCurve::default_curve())}, armsim::Brush{}, 0);
    double widest = 0;
    for (const armsim::InkTrace& t : sheet.traces(0))
        widest = std::max({widest, t.w0, t.w1});
    return widest;
}

double width_of(const GlyphPoint& p) {
    return double(p.width) / glyph_width_unit;
}

} // namespace

class BrushLeadTest : public QObject {
    Q_OBJECT

private slots:
    // Written through armsim's brush (lag 1, its default), a led stroke lays its
    // widths where the unled one falls short or runs wide: at the start, after a
    // step up, along a tapering end. `checked` is the point whose width is compared.
    void lays_the_outline_s_widths_data() {
        QTest::addColumn<GlyphStroke>("stroke");
        QTest::addColumn<int>("checked");
        QTest::addColumn<double>("unled_off"); // least relative error without the lead
        // A short stroke of an even width, as in a small character.
        const GlyphStroke even = straight_stroke({{0, 1}, {0.4, 1}, {0.8, 1}, {1.2, 1}, {4, 1}});
        QTest::newRow("the start of a thin stroke") << even << 0 << 0.3;
        QTest::newRow("the start of a broad stroke")
            << straight_stroke({{0, 4}, {2, 4}, {6, 4}}) << 0 << 0.03;
        QTest::newRow("a swelling")
            << straight_stroke({{0, 1}, {3, 1}, {4, 2}, {5, 3}, {5.5, 3}, {9, 3}}) << 3 << 0.15;
        QTest::newRow("a tapering end")
            << straight_stroke({{0, 4}, {4, 4}, {5.5, 3}, {7, 2}}) << 3 << 0.15;
    }
    void lays_the_outline_s_widths() {
        QFETCH(GlyphStroke, stroke);
        QFETCH(int, checked);
        QFETCH(double, unled_off);
        const BrushCurve curve = BrushCurve::default_curve();
        const double want = width_of(stroke[std::size_t(checked)]);
        const double unled = widths_laid(stroke, stroke)[std::size_t(checked)];
        const double led = widths_laid(
            stroke, lead_stroke(stroke, curve, default_brush_lag))[std::size_t(checked)];
        QVERIFY2(std::abs(unled / want - 1) >= unled_off,
                 qPrintable(QStringLiteral("unled %1 for %2").arg(unled).arg(want)));
        // Within the simulator's steps of travel (its width moves toward the depth at
        // the end of each half unit), which lead a swelling a little.
        QVERIFY2(
            std::abs(led / want - 1) < 0.08,
            qPrintable(QStringLiteral("led %1 for %2, unled %3").arg(led).arg(want).arg(unled)));
        // Nowhere wider than the widest the outline asks, but for the simulator's
        // steps of travel.
        double widest = 0;
        for (const GlyphPoint& p : stroke)
            widest = std::max(widest, width_of(p));
        QVERIFY(widest_laid(lead_stroke(stroke, curve, default_brush_lag)) < widest * 1.08);
    }

    // What the lead does to a stroke's points.
    void leads_the_points_data() {
        QTest::addColumn<GlyphStroke>("stroke");
        QTest::addColumn<double>("lag");
        QTest::addColumn<bool>("pressed");   // a point put in first, at the start, deeper
        QTest::addColumn<int>("points_put"); // points put in after corners
        const GlyphStroke even = straight_stroke({{0, 2}, {3, 2}, {6, 2}});
        QTest::newRow("an even stroke: only the press") << even << 1.0 << true << 0;
        QTest::newRow("no lag: nothing") << even << 0.0 << false << 0;
        QTest::newRow("at the tip's width: no press")
            << straight_stroke({{0, 0.4}, {3, 0.4}}) << 1.0 << false << 0;
        QTest::newRow("lying flat: no press deeper than flat")
            << straight_stroke({{0, 12}, {3, 12}}) << 1.0 << false << 0;
        QTest::newRow("one point: its press") << straight_stroke({{0, 3}}) << 1.0 << true << 0;
        QTest::newRow("a corner of the slope: a point after it")
            << straight_stroke({{0, 2}, {3, 2}, {5, 4}, {8, 4}}) << 1.0 << true << 2;
        QTest::newRow("a slope too gentle to tell: none put in")
            << straight_stroke({{0, 2}, {3, 2}, {6, 2.1}}) << 1.0 << true << 0;
    }
    void leads_the_points() {
        QFETCH(GlyphStroke, stroke);
        QFETCH(double, lag);
        QFETCH(bool, pressed);
        QFETCH(int, points_put);
        const BrushCurve curve = BrushCurve::default_curve();
        const GlyphStroke led = lead_stroke(stroke, curve, lag);
        QCOMPARE(int(led.size()), int(stroke.size()) + (pressed ? 1 : 0) + points_put);
        const std::size_t first = pressed ? 1 : 0;
        if (pressed) {
            QCOMPARE(led[0].x, stroke[0].x);
            QCOMPARE(led[0].y, stroke[0].y);
            QVERIFY(led[0].width > stroke[0].width);
        }
        // The start itself keeps its width; where the width does not change, neither
        // does the lead.
        QCOMPARE(led[first].x, stroke[0].x);
        QCOMPARE(led[first].width, stroke[0].width);
        const double flat = curve.width_at(curve.flat_depth());
        for (std::size_t i = 0; i < led.size(); ++i)
            QVERIFY(width_of(led[i]) <= flat + 1e-9);
        for (std::size_t i = 1; i < stroke.size(); ++i)
            if (stroke[i].width == stroke[i - 1].width && lag > 0) {
                const auto same = std::find_if(led.begin(), led.end(), [&](const GlyphPoint& p) {
                    return p.x == stroke[i].x && p.y == stroke[i].y;
                });
                QVERIFY(same != led.end());
                QCOMPARE(same->width, stroke[i].width);
            }
        if (lag == 0)
            QVERIFY(led == stroke);
    }

    // However steep the taper, a led point is never lifted shallower than half its
    // own depth: the brush stays on the paper.
    void never_lifts_off_the_paper() {
        const BrushCurve curve = BrushCurve::default_curve();
        const GlyphStroke steep = straight_stroke({{0, 4}, {3, 4}, {3.3, 0.8}, {3.4, 0.5}});
        const GlyphStroke led = lead_stroke(steep, curve, 2);
        for (const GlyphPoint& p : steep) {
            const auto same = std::find_if(led.begin(), led.end(), [&](const GlyphPoint& q) {
                return q.x == p.x && q.y == p.y;
            });
            QVERIFY(same != led.end());
            QVERIFY(curve.depth_for(width_of(*same)) >= curve.depth_for(width_of(p)) / 2 - 1e-3);
        }
    }

    void reads_the_setting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("lag");
        QTest::newRow("unset: the default brush's") << QString() << true << default_brush_lag;
        QTest::newRow("blanks: the default") << QStringLiteral("  ") << true << default_brush_lag;
        QTest::newRow("a lag") << QStringLiteral(" 0.5 ") << true << 0.5;
        QTest::newRow("none") << QStringLiteral("0") << true << 0.0;
        QTest::newRow("negative") << QStringLiteral("-1") << false << 0.0;
        QTest::newRow("beyond a brush") << QStringLiteral("25") << false << 0.0;
        QTest::newRow("no number") << QStringLiteral("1,5") << false << 0.0;
        QTest::newRow("not finite") << QStringLiteral("inf") << false << 0.0;
    }
    void reads_the_setting() {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(double, lag);
        const Parsed<double> read = brush_lag_from_setting(text);
        QCOMPARE(bool(read), taken);
        QCOMPARE(read.error().isEmpty(), taken);
        if (read)
            QCOMPARE(*read, lag);
    }
};

QTEST_APPLESS_MAIN(BrushLeadTest)
#include "test_brush_lead.moc"
