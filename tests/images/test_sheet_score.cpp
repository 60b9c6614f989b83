// A written line scored against its outlines: armsim's own sheet of characters converted
// with the brush's curve scores high, a character written far too thin scores low and
// names its weakest strokes, and paper without the line is refused.

#include "glyphs/brush_curve.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "images/photo_file.h"
#include "images/sheet_score.h"
#include "sheet_photo.h"
#include "tests/support/written_sheet.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat sheet_picture(const QStringList& texts) {
    const armsim::InkSheet sheet = written_sheet::write(texts, armsim::Brush{});
    const armsim::SheetImage image = armsim::render_sheet(sheet, 2);
    cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

} // namespace

class TestSheetScore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scores_each_character();
    void photo_scores_as_the_sheet_data();
    void photo_scores_as_the_sheet();
    void paper_without_the_line();

private:
    std::shared_ptr<const GlyphStore> store;
    std::vector<GlyphRecord> glyphs; // 小, 黄
};

void TestSheetScore::initTestCase() {
    const QString path = QStringLiteral(ROZO_STAGE_DIR "/glyphs/glyphs.bin");
    if (!QFile::exists(path))
        QSKIP("no glyph store: the build could not fetch the stroke-order data");
    const Parsed<std::shared_ptr<const GlyphStore>> opened = GlyphStore::open(path);
    QVERIFY2(opened, qPrintable(opened.error()));
    store = *opened;
    for (const char32_t c : {U'小', U'黄'})
        glyphs.push_back(*store->record(c));
}

void TestSheetScore::scores_each_character() {
    const BrushCurve usual = BrushCurve::default_curve();
    // The second character pressed as if the brush were twice as broad: half as wide.
    const BrushCurve broad = *BrushCurve::from_points({{0, 0.8}, {9.75, 24}});
    const cv::Mat picture =
        sheet_picture({glyph_stroke_text(glyphs[0], usual), glyph_stroke_text(glyphs[1], broad)});
    const SheetScore score = score_written_line(picture, {glyphs, 150});
    QVERIFY2(!score.problem, score.problem.detail.c_str());
    QCOMPARE(score.characters.size(), size_t(2));
    QVERIFY2(score.characters[0].overlap > 0.85,
             qPrintable(QString::number(score.characters[0].overlap)));
    QVERIFY2(score.characters[1].overlap < 0.75,
             qPrintable(QString::number(score.characters[1].overlap)));
    QCOMPARE(score.characters[1].weakest.size(), size_t(2));
    QVERIFY(score.characters[1].weakest[0].cover <= score.characters[1].weakest[1].cover);
    QVERIFY(score.characters[0].place.y < score.characters[1].place.y); // the first on top
}

void TestSheetScore::photo_scores_as_the_sheet_data() {
    QTest::addColumn<uint>("seed");
    // Cameras whose strip once came out with a corner cut off, so the line was not seen
    // square on.
    QTest::newRow("slanted, turned") << 103u;
    QTest::newRow("slanted, shifted") << 109u;
}

void TestSheetScore::photo_scores_as_the_sheet() {
    QFETCH(uint, seed);
    const BrushCurve usual = BrushCurve::default_curve();
    QStringList texts;
    WrittenLine line;
    for (const char32_t c : U"小黄城外芍药花") {
        if (!c)
            break;
        line.glyphs.push_back(*store->record(c));
        texts << glyph_stroke_text(line.glyphs.back(), usual);
    }
    const armsim::InkSheet sheet = written_sheet::write(texts, armsim::Brush{});
    const armsim::SheetImage image = armsim::render_sheet(sheet, 2);
    cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    const SheetScore truth = score_written_line(bgr, line);
    QVERIFY2(!truth.problem, truth.problem.detail.c_str());
    const DecodedPhoto photo = decode_photo(
        armsim::photograph_sheet(armsim::render_sheet(sheet, armsim::photo_render_scale(sheet)),
                                 armsim::PhotoShot::from_seed(seed)));
    QVERIFY2(!photo.problem, photo.problem.detail.c_str());
    const SheetScore seen = score_written_line(photo.bgr, line);
    QVERIFY2(!seen.problem, seen.problem.detail.c_str());
    QCOMPARE(seen.characters.size(), truth.characters.size());
    for (std::size_t k = 0; k < seen.characters.size(); ++k)
        QVERIFY2(qAbs(seen.characters[k].overlap - truth.characters[k].overlap) <= 0.03,
                 qPrintable(QStringLiteral("character %1: photo %2, sheet %3")
                                .arg(k + 1)
                                .arg(seen.characters[k].overlap)
                                .arg(truth.characters[k].overlap)));
}

void TestSheetScore::paper_without_the_line() {
    const cv::Mat empty = sheet_picture({QStringLiteral("m 0 0 100\n")});
    QVERIFY(score_written_line(empty, {glyphs, 150}).problem.refusal == PhotoRefusal::no_writing);
    cv::Mat table(600, 800, CV_8UC3, cv::Scalar(90, 100, 110));
    QVERIFY(score_written_line(table, {glyphs, 150}).problem.refusal == PhotoRefusal::no_paper);
}

QTEST_APPLESS_MAIN(TestSheetScore)
#include "test_sheet_score.moc"
