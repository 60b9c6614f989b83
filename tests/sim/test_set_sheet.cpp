// The sheet of a set as it hangs: the scroll turned a quarter so that its far
// end is on the right, the lines below with the first on the right, a square
// between them, a diamond turned an eighth; the map of the strips gives every
// point of the paper its pixel; the list of papers read and refused.
#include "set_sheet.h"

#include <QtTest>

#include <cmath>

using namespace armsim;

namespace {

// A short dab of ink at a point of the paper.
void dab(InkSheet& sheet, double x, double y, double table) {
    Move m;
    m.from = {x, y - table, 80};
    m.to = {x + 0.5, y - table, 80};
    sheet.ink(m, table);
}

bool inked(const SheetImage& image, double col, double row) {
    const std::uint8_t* p = image.pixel(int(col), int(row));
    return p[0] < 128;
}

} // namespace

class SetSheetTest : public QObject {
    Q_OBJECT
private slots:
    void papers_read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("a set") << "line,line,scroll,diamond" << 4;
        QTest::newRow("a square") << "square" << 1;
        QTest::newRow("unknown") << "line,banner" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("empty name") << "line,,scroll" << -1;
    }
    void papers_read() {
        QFETCH(QString, text);
        QFETCH(int, count);
        const auto papers = parse_papers(text.toStdString());
        QCOMPARE(papers ? int(papers->size()) : -1, count);
    }

    void hangs_as_a_set() {
        InkSheet sheet(85.3);
        // Upper line: ink at the far end. Lower line. The scroll: ink at its far
        // end and further along. A diamond.
        for (int strip = 0; strip < 4; ++strip) {
            sheet.begin_character(0);
            dab(sheet, 0, -420, 0);
            if (strip == 2) {
                sheet.begin_character(300);
                dab(sheet, 0, -120, 300);
            }
        }
        const std::vector<PaperKind> papers{PaperKind::line, PaperKind::line, PaperKind::scroll,
                                            PaperKind::diamond};
        const SetSheet set = render_set_sheet(sheet, papers, 2);
        QCOMPARE(int(set.strips.size()), 4);
        const HungStrip& upper = set.strips[0];
        const HungStrip& lower = set.strips[1];
        const HungStrip& scroll = set.strips[2];
        const HungStrip& diamond = set.strips[3];
        QCOMPARE(scroll.turn, 90.0);
        QCOMPARE(diamond.turn, 45.0);
        // The scroll above, the upper line right of the lower, the diamond between.
        QVERIFY(scroll.centre_row < upper.centre_row);
        QVERIFY(upper.centre_col > diamond.centre_col && diamond.centre_col > lower.centre_col);
        double col = 0, row = 0, col2 = 0, row2 = 0;
        // The scroll's first character (far end) right of its second.
        scroll.to_picture(0.25, -420, col, row);
        scroll.to_picture(0.25, -120, col2, row2);
        QVERIFY(col > col2);
        QVERIFY(std::abs(row - row2) < 1);
        QVERIFY(inked(set.image, col, row));
        QVERIFY(inked(set.image, col2, row2));
        // Every strip's ink where its map says.
        for (const HungStrip* s : {&upper, &lower, &diamond}) {
            s->to_picture(0.25, -420, col, row);
            QVERIFY(inked(set.image, col, row));
        }
        // The map's text names each strip with its place.
        const std::string map = strip_map_text(set);
        QVERIFY(map.find("strip 2 scroll turn 90 centre") != std::string::npos);
        QVERIFY(map.find("strip 3 diamond turn 45") != std::string::npos);
    }

    void strips_past_the_papers_are_lines() {
        InkSheet sheet(85.3);
        sheet.begin_character(0);
        dab(sheet, 0, -420, 0);
        sheet.begin_character(0);
        dab(sheet, 0, -420, 0);
        const SetSheet set = render_set_sheet(sheet, {PaperKind::line}, 2);
        QCOMPARE(int(set.strips[1].kind), int(PaperKind::line));
        QVERIFY(set.strips[0].centre_col > set.strips[1].centre_col);
    }
};

QTEST_APPLESS_MAIN(SetSheetTest)
#include "test_set_sheet.moc"
