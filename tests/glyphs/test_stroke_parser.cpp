// The stroke file reader, the cutting of a file text into strokes, and the
// pure stroke parser with its mapping into arm coordinates.
#include "base/guarded.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using Points = std::vector<std::array<double, 3>>;
Q_DECLARE_METATYPE(Points)

namespace {

// The example file: two strokes, the first with a trailing blank on its last line.
const QString example = QStringLiteral("m 10 20\n"
                                       "l 12.5 22\n"
                                       "l 15 25 \n"
                                       "m (30 40 84.3)\n"
                                       "l (32 44 86.3)\n"
                                       "l 33 45\n");

Points points_of(const StrokePath& path) {
    Points points;
    for (const PathPoint& p : path.points)
        points.push_back({p.x, p.y, p.z});
    return points;
}

bool near(const Points& got, const Points& want) {
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[i][k] - want[i][k]) > 1e-9)
                return false;
    return true;
}

QString describe(const Points& points) {
    QStringList out;
    for (const auto& p : points)
        out << QStringLiteral("(%1, %2, %3)").arg(p[0]).arg(p[1]).arg(p[2]);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestStrokeParser : public QObject {
    Q_OBJECT
private slots:
    void worked_example_data();
    void worked_example();
    void single_strokes_data();
    void single_strokes();
    void malformed_strokes_data();
    void malformed_strokes();
    void cutting_data();
    void cutting();
    void file_path_uses_forward_slashes();
    void reads_the_file_whole_or_fails_data();
    void reads_the_file_whole_or_fails();
};

void TestStrokeParser::worked_example_data() {
    QTest::addColumn<QString>("down_height");
    QTest::addColumn<Points>("first");
    QTest::addColumn<Points>("second");
    QTest::newRow("reference height 85.30")
        << "85.30" << Points{{65, -315, 82}, {62.5, -317, 82}, {60, -320, 82}}
        << Points{{45, -335, 84.3}, {43, -339, 86.3}, {42, -340, 82}};
    QTest::newRow("down height 80")
        << "80" << Points{{65, -315, 76.7}, {62.5, -317, 76.7}, {60, -320, 76.7}}
        << Points{{45, -335, 79}, {43, -339, 81}, {42, -340, 76.7}};
}

void TestStrokeParser::worked_example() {
    QFETCH(QString, down_height);
    QFETCH(Points, first);
    QFETCH(Points, second);
    const QStringList strokes = cut_strokes(example);
    QCOMPARE(strokes.size(), 2);
    const Points want[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const StrokeParse parsed = parse_stroke(strokes[i], down_height);
        QVERIFY2(parsed.path, qPrintable(parsed.error));
        const Points got = points_of(*parsed.path);
        QVERIFY2(near(got, want[i]), qPrintable(describe(got)));
        const auto& start = parsed.path->start_point_coor;
        QVERIFY(near({{start[0], start[1], start[2]}}, {want[i][0]}));
        for (const PathPoint& p : parsed.path->points)
            QCOMPARE(p.attribute, 5);
    }
}

// Strokes that parse, with the points they give at the reference height.
void TestStrokeParser::single_strokes_data() {
    QTest::addColumn<QString>("stroke");
    QTest::addColumn<Points>("points");
    QTest::addColumn<int>("start_index"); // which point is the start point
    QTest::newRow("start line alone is a path of one point")
        << " 10 20" << Points{{65, -315, 82}} << 0;
    QTest::newRow("trailing blank on a point line is a missing z")
        << " 10 20 84\nl 1 2 " << Points{{65, -315, 84}, {74, -297, 82}} << 0;
    QTest::newRow("other letters and upper-case L are ignored")
        << " 10 20\nc 1 2\nL 3 4\nl\t5 6\nl 7 8" << Points{{65, -315, 82}, {68, -303, 82}} << 0;
    QTest::newRow("parentheses anywhere change nothing")
        << " (10 20)\nl 1( 2)" << Points{{65, -315, 82}, {74, -297, 82}} << 0;
    QTest::newRow("second start line moves the start and adds its point")
        << " 10 20\nl 1 2\n 30 40 84.3" << Points{{65, -315, 82}, {74, -297, 82}, {45, -335, 84.3}}
        << 2;
    QTest::newRow("CR LF and CR end lines")
        << " 10 20\r\nl 1 2\rl 3 4\r\n"
        << Points{{65, -315, 82}, {74, -297, 82}, {72, -299, 82}} << 0;
    QTest::newRow("negative and fractional coordinates")
        << " -5 .5\nl 150. 130" << Points{{80, -295.5, 82}, {-75, -425, 82}} << 0;
}

void TestStrokeParser::single_strokes() {
    QFETCH(QString, stroke);
    QFETCH(Points, points);
    QFETCH(int, start_index);
    const StrokeParse parsed = parse_stroke(stroke, QStringLiteral("85.30"));
    QVERIFY2(parsed.path, qPrintable(parsed.error));
    const Points got = points_of(*parsed.path);
    QVERIFY2(near(got, points), qPrintable(describe(got)));
    const auto& start = parsed.path->start_point_coor;
    QVERIFY(near({{start[0], start[1], start[2]}}, {points[start_index]}));
}

void TestStrokeParser::malformed_strokes_data() {
    QTest::addColumn<QString>("stroke");
    QTest::addColumn<QString>("down_height");
    QTest::newRow("start line with a trailing blank") << " 10 20 \nl 1 2"
                                                      << "85.30";
    QTest::newRow("empty line inside the stroke") << " 10 20\n\nl 1 2"
                                                  << "85.30";
    QTest::newRow("two line ends at the end") << " 10 20\nl 1 2\n\n"
                                              << "85.30";
    QTest::newRow("start coordinates on the next line") << "\n10 20\nl 1 2"
                                                        << "85.30";
    QTest::newRow("start line with one coordinate") << " 10"
                                                    << "85.30";
    QTest::newRow("point line with one coordinate") << " 10 20\nl 1"
                                                    << "85.30";
    QTest::newRow("doubled blank") << " 10  20"
                                   << "85.30";
    QTest::newRow("coordinate no number") << " 10 2o"
                                          << "85.30";
    QTest::newRow("exponent is no decimal number") << " 1e2 20"
                                                   << "85.30";
    QTest::newRow("blank before a point line") << " 10 20\n l 1 2"
                                               << "85.30";
    QTest::newRow("start line of four coordinates") << " 10 20 80 1"
                                                    << "85.30";
    QTest::newRow("point line of four coordinates") << " 10 20\nl 1 2 80 1"
                                                    << "85.30";
    QTest::newRow("no start line, only point lines") << "l 1 2\nl 3 4\n"
                                                     << "85.30";
    QTest::newRow("no start line, only ignored lines") << "x 1 2\n"
                                                       << "85.30";
    QTest::newRow("down height no number") << " 10 20"
                                           << "abc";
    QTest::newRow("down height empty") << " 10 20"
                                       << "";
    QTest::newRow("down height not finite") << " 10 20"
                                            << "inf";
}

void TestStrokeParser::malformed_strokes() {
    QFETCH(QString, stroke);
    QFETCH(QString, down_height);
    const StrokeParse parsed = parse_stroke(stroke, down_height);
    QVERIFY(!parsed.path);
    QVERIFY(!parsed.error.isEmpty());
}

void TestStrokeParser::cutting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("strokes");
    QTest::newRow("at every m, in order") << "m 1 2\nl 3 4\nm 5 6\n"
                                          << QStringList{" 1 2\nl 3 4\n", " 5 6\n"};
    QTest::newRow("upper-case M does not cut") << "m 1 2\nM 3 4\n" << QStringList{" 1 2\nM 3 4\n"};
    QTest::newRow("text before the first m is a piece of its own")
        << "l 9 9\nm 1 2" << QStringList{"l 9 9\n", " 1 2"};
    QTest::newRow("empty pieces dropped") << "mm 1 2m" << QStringList{" 1 2"};
    QTest::newRow("empty text") << "" << QStringList{};
}

void TestStrokeParser::cutting() {
    QFETCH(QString, text);
    QFETCH(QStringList, strokes);
    QCOMPARE(cut_strokes(text), strokes);
}

void TestStrokeParser::file_path_uses_forward_slashes() {
    QCOMPARE(stroke_file_path(7, QStringLiteral("C:\\Program Files\\Rozo")),
             QStringLiteral("C:/Program Files/Rozo/defaultcouplets/word/1/7.txt"));
    QCOMPARE(stroke_file_path(115, QStringLiteral("/opt/rozo")),
             QStringLiteral("/opt/rozo/defaultcouplets/word/1/115.txt"));
}

void TestStrokeParser::reads_the_file_whole_or_fails_data() {
    QTest::addColumn<QString>("kind");    // what stands at 12.txt
    QTest::addColumn<QString>("failure"); // empty: read
    QTest::newRow("a file") << "file"
                            << "";
    QTest::newRow("none") << "none"
                          << "cannot open stroke file";
    QTest::newRow("a pipe no one writes") << "pipe"
                                          << "is not a regular file";
    QTest::newRow("a folder") << "folder"
                              << "is not a regular file";
    QTest::newRow("past the bound") << "huge"
                                    << "holds more than 1048576 bytes";
}

void TestStrokeParser::reads_the_file_whole_or_fails() {
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QDir().mkpath(QStringLiteral("defaultcouplets/word/1"));
    const QString path = QStringLiteral("defaultcouplets/word/1/12.txt");
    QFile file(path);
    if (kind == "file" || kind == "huge") {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("m 1 2\r\nl 3 4\r\n");
        if (kind == "huge")
            QVERIFY(file.resize(qint64(64) << 20)); // sparse: 64 MiB
        file.close();
    } else if (kind == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    }
    QString text, error;
    try {
        text = read_stroke_file(12);
    } catch (const Failure& e) {
        error = e.text();
    }
    QDir::setCurrent(before);
    if (failure.isEmpty()) {
        QCOMPARE(text, QStringLiteral("m 1 2\r\nl 3 4\r\n"));
        return;
    }
    QVERIFY2(error.contains(failure) && error.contains("12.txt"), qPrintable(error));
}

QTEST_APPLESS_MAIN(TestStrokeParser)
#include "test_stroke_parser.moc"
