// The layout of a set: the lines as columns with the upper on the right, the
// scroll's characters turned and read from the far end, the square upright or
// turned, the inscription columns beside their lines at their size with the
// seal's space at the foot; refusals that say what to change; and characters
// made at a size from the glyph store's records.
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "layout/placed_glyph.h"
#include "layout/set_layout.h"

#include <QFile>
#include <QtTest>

#include <cmath>

namespace {

SetRequest couplet(const QString& upper, const QString& lower) {
    SetRequest r;
    r.upper = upper;
    r.lower = lower;
    return r;
}

const PlacedCharacter& at(const SetLayout& layout, int strip, int k) {
    return layout
        .characters[std::size_t(layout.strips[std::size_t(strip)].characters[std::size_t(k)])];
}

// The box of every character on its strip's paper lies within the paper.
void check_on_paper(const SetLayout& layout) {
    for (const PlacedCharacter& c : layout.characters) {
        const QRectF& paper = layout.strips[std::size_t(c.strip)].paper;
        QVERIFY(paper.contains(QPointF(c.x, c.paper_y())));
        QVERIFY(c.y - c.size / 2 >= area_min_y - 1e-9 && c.y + c.size / 2 <= area_max_y + 1e-9);
        QVERIFY(c.x - c.size / 2 >= area_min_x - 1e-9 && c.x + c.size / 2 <= area_max_x + 1e-9);
        QVERIFY(c.table_position >= 0 && c.table_position <= table_reach);
    }
}

const GlyphStore* built_store() {
    static const std::shared_ptr<const GlyphStore> store =
        GlyphStore::open(QStringLiteral(ROZO_STAGE_DIR "/glyphs/glyphs.bin")).value_or(nullptr);
    return store.get();
}

} // namespace

class SetLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void whole_set() {
        SetRequest r = couplet(QStringLiteral("天增岁月人增寿"), QStringLiteral("春满乾坤福满门"));
        r.scroll = QStringLiteral("万象更新");
        r.square = SquareStyle::diamond;
        r.line_size = 72;
        r.scroll_size = 60;
        r.square_size = 80;
        r.recipient = QStringLiteral("王先生");
        r.signature = QStringLiteral("丙午年冬月李四");
        const SetLayoutCheck check = lay_out_set(r);
        QVERIFY2(check.layout, qPrintable(check.refusal));
        const SetLayout& l = *check.layout;
        QCOMPARE(int(l.strips.size()), 4);
        QCOMPARE(int(l.strips[0].kind), int(StripKind::upper_line));
        QCOMPARE(int(l.strips[3].kind), int(StripKind::square));
        check_on_paper(l);
        // Lines: the spacing follows the size; the first character at the table's zero.
        QCOMPARE(at(l, 0, 1).table_position, 150.0 * 72 / 120);
        QCOMPARE(at(l, 0, 0).table_position, 0.0);
        // The recipient right of the upper line, its top level with the line's top.
        const PlacedCharacter& recipient = at(l, 0, 7);
        QCOMPARE(recipient.size, 24.0);
        QVERIFY(recipient.x > at(l, 0, 0).x);
        QCOMPARE(recipient.paper_y() + 12, at(l, 0, 0).paper_y() + 36);
        QVERIFY(recipient.table_position > 0); // zero would begin a new strip
        // The signature left of the lower line, ending above the seal at the line's foot.
        const PlacedCharacter& last_signed = at(l, 1, 13);
        QVERIFY(last_signed.x < at(l, 1, 0).x);
        QVERIFY(l.strips[1].seal);
        const QRectF seal = *l.strips[1].seal;
        QCOMPARE(seal.top(), at(l, 1, 6).paper_y() - 36);
        QVERIFY(last_signed.paper_y() - 12 >= seal.bottom());
        QCOMPARE(seal.width(), 24.0);
        // The scroll: turned a quarter, the first at the far end; the square turned.
        QCOMPARE(at(l, 2, 0).turn, 90.0);
        QVERIFY(at(l, 2, 0).paper_y() > at(l, 2, 3).paper_y());
        QCOMPARE(l.strips[2].hung_turn, 90.0);
        QCOMPARE(at(l, 3, 0).character, fu_character);
        QCOMPARE(at(l, 3, 0).turn, 45.0);
        // Two starts: the upper line, then the lower line, the scroll and the square.
        const std::vector<std::vector<int>> jobs = job_lines(l);
        QCOMPARE(int(jobs.size()), 2);
        QCOMPARE(int(jobs[0].size()), 10);
        QCOMPARE(int(jobs[1].size()), 7 + 7 + 4 + 1);
    }

    void alone() {
        SetRequest r;
        r.scroll = QStringLiteral("四季平安");
        const SetLayoutCheck check = lay_out_set(r);
        QVERIFY2(check.layout, qPrintable(check.refusal));
        QCOMPARE(int(job_lines(*check.layout).size()), 1);
        check_on_paper(*check.layout);
    }

    void refusals_data() {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<double>("line_size");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<int>("square");
        QTest::addColumn<double>("square_size");
        QTest::addColumn<QString>("refusal");
        const QString up = QStringLiteral("天增岁月人增寿"),
                      down = QStringLiteral("春满乾坤福满门");
        QTest::newRow("nothing") << QString() << QString() << QString() << 120.0 << QString() << 0
                                 << 120.0 << QStringLiteral("没有要写的字");
        QTest::newRow("one line") << up << QString() << QString() << 120.0 << QString() << 0
                                  << 120.0 << QStringLiteral("下联不能为空");
        QTest::newRow("too small") << up << down << QString() << 39.0 << QString() << 0 << 120.0
                                   << QStringLiteral("对联的字号须在40到120之间");
        QTest::newRow("too large") << up << down << QString() << 121.0 << QString() << 0 << 120.0
                                   << QStringLiteral("对联的字号须在40到120之间");
        QTest::newRow("scroll of one") << up << down << QStringLiteral("福") << 120.0 << QString()
                                       << 0 << 120.0 << QStringLiteral("横批须有2到8个字");
        QTest::newRow("scroll of nine")
            << up << down << QStringLiteral("一二三四五六七八九") << 120.0 << QString() << 0
            << 120.0 << QStringLiteral("横批须有2到8个字");
        QTest::newRow("past the table")
            << QStringLiteral("一二三四五六七八九十") << down << QString() << 120.0 << QString()
            << 0 << 120.0 << QStringLiteral("上联有10个字，字号120时滑动台放不下（最远1200）");
        QTest::newRow("no room for the recipient")
            << up << down << QString() << 100.0 << QStringLiteral("王先生") << 0 << 120.0
            << QStringLiteral("上联旁放不下落款：字号请不大于80");
        QTest::newRow("recipient longer than the line")
            << QStringLiteral("天增") << QStringLiteral("春满") << QString() << 60.0
            << QStringLiteral("王大先生雅正惠存") << 0 << 120.0
            << QStringLiteral("上款比上联长，请少写几个字或把落款字号改小");
        QTest::newRow("diamond too large")
            << QString() << QString() << QString() << 120.0 << QString()
            << int(SquareStyle::diamond) << 90.0 << QStringLiteral("斗方斜放时字号最大84");
    }
    void refusals() {
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, scroll);
        QFETCH(double, line_size);
        QFETCH(QString, recipient);
        QFETCH(int, square);
        QFETCH(double, square_size);
        QFETCH(QString, refusal);
        SetRequest r = couplet(upper, lower);
        r.scroll = scroll;
        r.line_size = line_size;
        r.recipient = recipient;
        r.square = SquareStyle(square);
        r.square_size = square_size;
        const SetLayoutCheck check = lay_out_set(r);
        QVERIFY(!check.layout);
        QCOMPARE(check.refusal, refusal);
    }

    void inscription_at_most_a_third() {
        SetRequest r = couplet(QStringLiteral("天增岁月人增寿"), QStringLiteral("春满乾坤福满门"));
        r.line_size = 60;
        r.inscription_size = 30;
        QCOMPARE(inscription_size_for(r), 20.0);
        r.inscription_size = 12;
        QCOMPARE(inscription_size_for(r), 12.0);
    }

    // At full size, upright, in the box's centre, a character is the converter's own
    // (for a brush without lag: the lead has its own tests).
    void full_size_is_the_converter_s() {
        const GlyphStore* store = built_store();
        if (!store)
            QSKIP("no glyph store: the build could not fetch the stroke-order data");
        const Parsed<GlyphRecord> glyph = store->record(U'福');
        QVERIFY2(glyph, qPrintable(glyph.error()));
        PlacedCharacter where;
        where.x = area_centre_x;
        where.y = area_centre_y;
        where.size = full_character_size;
        const BrushCurve curve = BrushCurve::default_curve();
        QCOMPARE(place_glyph(*glyph, where, curve, 0).stroke_text,
                 glyph_stroke_text(*glyph, curve));
        const std::optional<PlacedGlyph> from_text =
            place_stroke_text(glyph_stroke_text(*glyph, curve), where, curve, 0);
        QVERIFY(from_text);
        QCOMPARE(from_text->stroke_text, glyph_stroke_text(*glyph, curve));
    }

    // Scaled and turned: each point lands where the placement puts it, its depth
    // made again from the outline's width at that size; wider than the brush lies
    // flat is told.
    void scaled_and_turned_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("turn");
        QTest::addColumn<double>("flat_width");
        QTest::addColumn<bool>("thinner");
        QTest::newRow("half size") << 60.0 << 0.0 << 12.0 << false;
        QTest::newRow("a third, turned a quarter") << 40.0 << 90.0 << 12.0 << false;
        QTest::newRow("turned an eighth") << 80.0 << 45.0 << 12.0 << false;
        QTest::newRow("a thin brush") << 120.0 << 0.0 << 3.0 << true;
        QTest::newRow("a thin brush, small enough") << 40.0 << 0.0 << 6.0 << false;
    }
    void scaled_and_turned() {
        QFETCH(double, size);
        QFETCH(double, turn);
        QFETCH(double, flat_width);
        QFETCH(bool, thinner);
        // One stroke: the box's centre, a point right of it, a point above it.
        GlyphRecord glyph;
        glyph.strokes.push_back({{7500, 7000, 6000}, {13500, 7000, 4000}, {7500, 13000, 8000}});
        const Parsed<BrushCurve> curve = BrushCurve::from_points({{0, 0.4}, {5, flat_width}});
        QVERIFY2(curve, qPrintable(curve.error()));
        PlacedCharacter where;
        where.x = 50;
        where.y = 80;
        where.size = size;
        where.turn = turn;
        const PlacedGlyph placed = place_glyph(glyph, where, *curve, 0);
        QCOMPARE(placed.thinner, thinner);
        const QStringList lines = placed.stroke_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const double k = size / full_character_size, a = turn * M_PI / 180;
        const double expected[3][3] = {
            {50, 80, 6 * k},
            {50 + 60 * k * std::cos(a), 80 + 60 * k * std::sin(a), 4 * k},
            {50 - 60 * k * std::sin(a), 80 + 60 * k * std::cos(a), 8 * k}};
        for (int i = 0; i < 3; ++i) {
            const QStringList f = lines[i].split(QLatin1Char(' '));
            QCOMPARE(f[0], QLatin1String(i == 0 ? "m" : "l"));
            QVERIFY(std::abs(f[1].toDouble() - expected[i][0]) < 0.011);
            QVERIFY(std::abs(f[2].toDouble() - expected[i][1]) < 0.011);
            const double depth = 85.3 - f[3].toDouble();
            QVERIFY(std::abs(depth - curve->depth_for(expected[i][2])) < 0.006);
        }
    }
};

QTEST_APPLESS_MAIN(SetLayoutTest)
#include "test_set_layout.moc"
