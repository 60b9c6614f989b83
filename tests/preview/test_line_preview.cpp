// The line picture: the writer's view (first character at the top, the stroke
// file drawn upright and unmirrored), the colours of written, current and
// coming strokes, the width from the brush curve, and the cached picture
// matching one drawn afresh at every step.
#include "preview/line_picture.h"

#include <QPainter>
#include <QtTest>

namespace {

// One dot stroke at file x, y with no z (depth 3.3).
QString dot(double x, double y) {
    return QStringLiteral("m %1 %2\n").arg(x).arg(y);
}

// The centre of the pixels of this colour (within a small distance).
std::optional<QPointF> centre_of(const QImage& image, const QColor& colour) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                12) {
                sx += x, sy += y, ++n;
            }
        }
    if (n == 0)
        return std::nullopt;
    return QPointF(sx / n, sy / n);
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           12;
}

const QSize frame_size(459, 410);

} // namespace

class TestLinePreview : public QObject {
    Q_OBJECT
private slots:
    void writers_view();
    void stroke_colours_data();
    void stroke_colours();
    void brush_width_data();
    void brush_width();
    void a_stroke_that_fails_ends_the_character();
    void cached_picture_matches_a_fresh_one();
    void device_pixels();
    void own_table_positions();
};

// A dot near the top left of the first character's file and one near the bottom
// right of the second's: the first at the top of the strip on its left, the
// second in the band below on its right.
void TestLinePreview::writers_view() {
    const LineInk ink = line_ink({dot(20, 120), dot(130, 10)}, QStringLiteral("85.30"), 150,
                                 BrushCurve::default_curve());
    LinePicture first(ink, frame_size);
    PreviewColours colours;
    // Only the first character's dot in ink: the second stays pale.
    first.set_progress({1, 0, false});
    const QImage image = first.image();
    const std::optional<QPointF> top = centre_of(image, colours.ink);
    const std::optional<QPointF> bottom = centre_of(image, colours.pale);
    QVERIFY(top && bottom);
    // The strip is the paper's colour: find its extent.
    int left = image.width(), right = 0, upper = image.height(), lower = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colours.paper) {
                left = std::min(left, x), right = std::max(right, x);
                upper = std::min(upper, y), lower = std::max(lower, y);
            }
    const double mid_x = (left + right) / 2.0, height = lower - upper;
    QVERIFY2(top->x() < mid_x && bottom->x() > mid_x, "file x grows to the right");
    QVERIFY2(top->y() < bottom->y(), "the first character above the second");
    // Far side up: the first character's top dot lies in the strip's top part.
    QVERIFY(top->y() - upper < 0.25 * height);
    QVERIFY(bottom->y() - upper > 0.25 * height);
}

void TestLinePreview::stroke_colours_data() {
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("expected"); // per stroke: i ink, c current, p pale
    QTest::newRow("before the start") << 0 << 0 << false << "pppppp";
    QTest::newRow("first path going out") << 0 << 0 << true << "cppppp";
    QTest::newRow("one path confirmed") << 0 << 1 << true << "icpppp";
    QTest::newRow("all confirmed") << 0 << 3 << true << "iiippp";
    QTest::newRow("second character dipping") << 1 << 0 << false << "iiippp";
    QTest::newRow("second character, last path") << 1 << 2 << true << "iiiiic";
    QTest::newRow("line written") << 2 << 0 << false << "iiiiii";
    QTest::newRow("count beyond the strokes") << 0 << 9 << true << "iiippp";
}

// Two characters of three dots each: each dot's colour at every progress.
void TestLinePreview::stroke_colours() {
    QFETCH(int, character);
    QFETCH(int, confirmed);
    QFETCH(bool, writing);
    QFETCH(QString, expected);
    const QString three = dot(30, 100) + dot(75, 60) + dot(120, 20);
    const LineInk ink =
        line_ink({three, three}, QStringLiteral("85.30"), 150, BrushCurve::default_curve());
    LinePicture picture(ink, frame_size);
    picture.set_progress({character, confirmed, writing});
    const QImage image = picture.image();
    const PreviewColours colours;
    int stroke = 0;
    for (const CharacterInk& c : ink.characters)
        for (const StrokeInk& s : c.strokes) {
            const QPointF at =
                picture.paper_to_pixels().map(QPointF(s.pieces[0].x0, s.pieces[0].y0));
            const QColor seen = image.pixelColor(at.toPoint());
            const QChar want = expected[stroke];
            const QColor wanted = want == 'i'   ? colours.ink
                                  : want == 'c' ? colours.current
                                                : colours.pale;
            QVERIFY2(near(seen, wanted),
                     qPrintable(QStringLiteral("stroke %1: %2").arg(stroke).arg(seen.name())));
            ++stroke;
        }
}

void TestLinePreview::brush_width_data() {
    QTest::addColumn<QString>("z");
    QTest::addColumn<double>("width"); // units, full width
    // The curve: width 1 at depth 0 to 21 at depth 10; the paper at 85.3.
    QTest::newRow("depth 3") << "82.3" << 7.0;
    QTest::newRow("depth 6") << "79.3" << 13.0;
    QTest::newRow("no z: depth 3.3") << "" << 7.6;
    QTest::newRow("pressed beyond the last point") << "70.3" << 21.0;
    QTest::newRow("above the paper") << "86.3" << 0.0;
}

// A long level stroke: its width across, against the brush curve's.
void TestLinePreview::brush_width() {
    QFETCH(QString, z);
    QFETCH(double, width);
    const Parsed<BrushCurve> curve = BrushCurve::from_points({{0, 1}, {10, 21}});
    QVERIFY2(curve, qPrintable(curve.error()));
    const QString end = z.isEmpty() ? QString() : QLatin1Char(' ') + z;
    const QString text = QStringLiteral("m 20 65%1\nl 130 65%1\n").arg(end);
    const LineInk ink = line_ink({text}, QStringLiteral("85.30"), 150, *curve);
    LinePicture picture(ink, QSize(400, 400));
    picture.set_progress(LineProgress::done(1));
    const QImage image = picture.image();
    const double scale = picture.paper_to_pixels().m22();
    const QPointF middle = picture.paper_to_pixels().map(QPointF(0, -295 - 65));
    double inked = 0;
    const PreviewColours colours;
    // Within the strip, across the stroke.
    const int reach = qRound(15 * scale);
    for (int y = qRound(middle.y()) - reach; y <= qRound(middle.y()) + reach; ++y) {
        const QColor c = image.pixelColor(qRound(middle.x()), y);
        // Coverage from the mix of paper and ink.
        if (c.red() <= colours.paper.red())
            inked +=
                double(colours.paper.red() - c.red()) / (colours.paper.red() - colours.ink.red());
    }
    QVERIFY2(std::abs(inked / scale - width) < 1.0 / scale + 0.05 * width,
             qPrintable(QStringLiteral("%1 units wide").arg(inked / scale)));
}

// As sending does: a stroke that does not parse, and every one after it, stay out.
void TestLinePreview::a_stroke_that_fails_ends_the_character() {
    const QString text = QStringLiteral("m 10 10\nl 20 20\nm 30 30 \nm 40 40\n");
    const CharacterInk character =
        character_ink(text, QStringLiteral("85.30"), BrushCurve::default_curve());
    QCOMPARE(character.strokes.size(), size_t(1));
    QVERIFY(character_ink(text, QStringLiteral("x"), BrushCurve::default_curve()).strokes.empty());
}

// Stepping one picture through a line (and back to its start) draws what a
// picture made at each step shows.
void TestLinePreview::cached_picture_matches_a_fresh_one() {
    const QString two = QStringLiteral("m 20 20\nl 120 110\nm 20 110\nl 120 20 80\n");
    const LineInk ink =
        line_ink({two, two, two}, QStringLiteral("85.30"), 150, BrushCurve::default_curve());
    std::vector<LineProgress> steps;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k <= 2; ++k)
            steps.push_back({c, k, k < 2});
    steps.push_back(LineProgress::done(3));
    steps.push_back({1, 0, true}); // a line taken up again from its second character
    steps.push_back({0, 0, false});
    LinePicture stepped(ink, frame_size);
    for (const LineProgress& p : steps) {
        stepped.set_progress(p);
        LinePicture fresh(ink, frame_size);
        fresh.set_progress(p);
        QVERIFY2(
            stepped.image() == fresh.image(),
            qPrintable(
                QStringLiteral("at character %1, %2 confirmed").arg(p.character).arg(p.confirmed)));
    }
}

// At two device pixels per pixel the picture has twice the pixels and the ink
// lies where the single-ratio picture has it, twice as far.
void TestLinePreview::device_pixels() {
    const LineInk ink =
        line_ink({dot(20, 120)}, QStringLiteral("85.30"), 150, BrushCurve::default_curve());
    LinePicture one(ink, frame_size, 1), two(ink, frame_size, 2);
    one.set_progress(LineProgress::done(1));
    two.set_progress(LineProgress::done(1));
    const QImage a = one.image(), b = two.image();
    QCOMPARE(b.size(), a.size() * 2);
    QCOMPARE(b.devicePixelRatio(), 2.0);
    const std::optional<QPointF> pa = centre_of(a, PreviewColours().ink);
    const std::optional<QPointF> pb = centre_of(b, PreviewColours().ink);
    QVERIFY(pa && pb);
    QVERIFY((*pb - 2 * *pa).manhattanLength() < 2);
}

// A set's characters at their own table positions: the second 1 along the paper,
// the third at 0 beginning the next strip, shown after the first strip's end.
void TestLinePreview::own_table_positions() {
    const LineInk ink =
        line_ink_at({dot(75, 70), dot(75, 70), dot(75, 70)}, QStringLiteral("85.30"), {0, 1, 0},
                    BrushCurve::default_curve());
    QCOMPARE(int(ink.characters.size()), 3);
    const double y[3] = {ink.characters[0].strokes[0].pieces[0].y0,
                         ink.characters[1].strokes[0].pieces[0].y0,
                         ink.characters[2].strokes[0].pieces[0].y0};
    QCOMPARE(y[1] - y[0], 1.0);
    QVERIFY(y[2] - y[1] >= 150);
    QVERIFY(ink.paper.contains(QPointF(0, y[2])));
}

QTEST_APPLESS_MAIN(TestLinePreview)
#include "test_line_preview.moc"
