// The picture frame while a couplet is written against the arm simulator: the
// preview of a written line against the armsim program's sheet of the same line
// (the same characters in the same places), the next line after it, and, on the
// simulator's core in memory, the progress that follows the paths the arm
// confirms, stands still while paused and goes back to the upper line at end.
#include "glyphs/couplet_table.h"
#include "tests/ui/job_window.h"
#include "ui/line_preview.h"
#include "ui/writing_view.h"

#include <QImage>
#include <QSignalSpy>

namespace {

// Where ink is: pixels darker than the sheet's table between its strips.
std::vector<unsigned char> ink_mask(const QImage& image) {
    std::vector<unsigned char> mask(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask[size_t(y) * size_t(image.width()) + size_t(x)] = qGray(image.pixel(x, y)) < 60;
    return mask;
}

// Overlap (intersection over union) of the preview's ink with the sheet's ink in
// the rows [top, bottom) of the preview, the sheet shifted by (dx, dy) pixels.
// Each overlap costs the preview's ink pixels, not its whole area: the search for
// the best shift takes hundreds of them.
class Overlap {
public:
    Overlap(const QImage& preview, const QImage& sheet)
        : width(preview.width()), height(preview.height()), sheet_width(sheet.width()),
          sheet_height(sheet.height()), sheet_ink(ink_mask(sheet)) {
        const std::vector<unsigned char> p = ink_mask(preview);
        row_start.push_back(0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                if (p[size_t(y) * size_t(width) + size_t(x)])
                    ink_x.push_back(x);
            row_start.push_back(int(ink_x.size()));
        }
        // summed[y][x]: the sheet's ink in the columns [0, x) of the rows [0, y).
        summed.assign(size_t(sheet_width + 1) * size_t(sheet_height + 1), 0);
        for (int y = 0; y < sheet_height; ++y)
            for (int x = 0; x < sheet_width; ++x)
                summed[at(x + 1, y + 1)] = summed[at(x, y + 1)] + summed[at(x + 1, y)] -
                                           summed[at(x, y)] +
                                           sheet_ink[size_t(y) * size_t(sheet_width) + size_t(x)];
    }

    // Intersection over union; with `of_sheet`, the share of the sheet's ink that
    // the preview's covers.
    double iou(int dx, int dy, int top, int bottom, int sheet_shift = 0,
               bool of_sheet = false) const {
        const int y0 = std::max(0, top), y1 = std::min(height, bottom);
        if (y0 >= y1)
            return 0;
        long both = 0;
        for (int y = y0; y < y1; ++y) {
            const int sy = y + dy + sheet_shift;
            if (sy < 0 || sy >= sheet_height)
                continue;
            for (int i = row_start[size_t(y)]; i < row_start[size_t(y) + 1]; ++i) {
                const int sx = ink_x[size_t(i)] + dx;
                both += sx >= 0 && sx < sheet_width &&
                        sheet_ink[size_t(sy) * size_t(sheet_width) + size_t(sx)];
            }
        }
        const long preview_ink = row_start[size_t(y1)] - row_start[size_t(y0)];
        const long sheet_count =
            sheet_ink_in(dx, dx + width, y0 + dy + sheet_shift, y1 + dy + sheet_shift);
        const long whole = of_sheet ? sheet_count : preview_ink + sheet_count - both;
        return whole ? double(both) / double(whole) : 0;
    }

private:
    size_t at(int x, int y) const { return size_t(y) * size_t(sheet_width + 1) + size_t(x); }
    // The sheet's ink in the columns [x0, x1) of the rows [y0, y1), clipped to the sheet.
    long sheet_ink_in(int x0, int x1, int y0, int y1) const {
        x0 = std::clamp(x0, 0, sheet_width), x1 = std::clamp(x1, 0, sheet_width);
        y0 = std::clamp(y0, 0, sheet_height), y1 = std::clamp(y1, 0, sheet_height);
        if (x0 >= x1 || y0 >= y1)
            return 0;
        return summed[at(x1, y1)] - summed[at(x0, y1)] - summed[at(x1, y0)] + summed[at(x0, y0)];
    }

    int width, height, sheet_width, sheet_height;
    std::vector<unsigned char> sheet_ink;
    std::vector<int> ink_x;     // the columns of the preview's ink pixels, row after row
    std::vector<int> row_start; // where each row's pixels begin in ink_x
    std::vector<long> summed;
};

// The word in the story of the move to the ink stone.
const QString ink_move = QStringLiteral("to -7.39 -237.91 91.22");

} // namespace

namespace QTest {
template <> char* toString(const LineProgress& p) {
    return qstrdup(qPrintable(QStringLiteral("character %1, %2 confirmed%3")
                                  .arg(p.character)
                                  .arg(p.confirmed)
                                  .arg(p.writing ? QStringLiteral(", writing") : QString())));
}
} // namespace QTest

class TestWritingView : public QObject {
    Q_OBJECT
private slots:
    void preview_of_a_line_matches_the_sheet();
    void follows_confirmed_paths_and_stands_still_while_paused();
    void pace_learnt_from_a_line_and_kept();
};

// The upper line of couplet 1 from the installed stroke files: the preview's ink,
// drawn at the sheet's 2 pixels a unit, lies where the simulator's sheet has ink,
// character by character, and each character matches its own place far better
// than any other character's.
void TestWritingView::preview_of_a_line_matches_the_sheet() {
    QTemporaryDir out;
    const QString sheet_path = out.filePath(QStringLiteral("sheet.png"));
    JobWindow w(quickest_arm + QStringList{"--sheet", sheet_path}, GlyphFixture::Kind::installed);
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    const WritingView& view = *w.window->preview().writing_view_widget();
    // Choosing the couplet shows its upper line, from the stroke files that go out.
    QCOMPARE(view.line().name, QStringLiteral("上联"));
    QCOMPARE(view.line().characters.join(QString()), couplet_table()[0].upper_text);
    for (int i = 0; i < upper_line_length; ++i)
        QCOMPARE(view.line().stroke_texts[size_t(i)], read_stroke_file(i + 1));
    const LineToWrite upper = view.line();

    w.window->form().pushButton_17->click();
    QVERIFY(wait_until([&] { return view.line().name == QStringLiteral("下联"); }, 120000));
    // After the upper line, the lower one, nothing of it written.
    QCOMPARE(view.line().name, QStringLiteral("下联"));
    QCOMPARE(view.line().characters.join(QString()), couplet_table()[0].lower_text);
    QCOMPARE(view.preview()->progress(), LineProgress{});
    QVERIFY(view.progress_text().contains(QStringLiteral("上联写完")));

    const LineInk ink = line_ink(upper.stroke_texts, upper.down_height, upper.spacing, upper.brush);
    const double scale = 2; // the sheet's pixels per unit
    PreviewColours mask_colours;
    mask_colours.background = mask_colours.paper = Qt::white;
    mask_colours.ink = Qt::black;
    const QSize size((ink.paper.size() * scale).toSize() + QSize(12, 12));
    LinePicture picture(ink, size, 1, mask_colours);
    picture.set_progress(LineProgress::done(upper_line_length));
    const QImage preview = picture.image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.paper_to_pixels().m22(), scale);
    const auto row_of = [&](double paper_y) {
        return qRound(picture.paper_to_pixels().map(QPointF(0, paper_y)).y());
    };
    const auto band = [&](int i) {
        return std::pair{row_of(-430 + 150 * i), row_of(-290 + 150 * i)};
    };
    // The sheet's strip starts 20 units (40 pixels) in; its far edge and its right
    // edge lie at -440 and 80 unless ink grew them: find the shift that fits best.
    const QPointF corner = picture.paper_to_pixels().map(QPointF(80, -440));
    const int base_dx = 40 - qRound(corner.x()), base_dy = 40 - qRound(corner.y());
    // Its last character's ink on the sheet (written after that character's finish).
    const auto has_last_character = [&](const QImage& image) {
        const auto [top, bottom] = band(upper_line_length - 1);
        for (int y = top + base_dy; y < std::min(bottom + base_dy, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 60)
                    return true;
        return false;
    };
    QImage sheet;
    QVERIFY(wait_until(
        [&] {
            sheet = QImage(sheet_path);
            return !sheet.isNull() && has_last_character(sheet);
        },
        10000));

    Overlap overlap{preview, sheet};
    int best_dx = 0, best_dy = 0;
    double best = -1;
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy) {
            const double o = overlap.iou(base_dx + dx, base_dy + dy, 0, preview.height());
            if (o > best)
                best = o, best_dx = dx, best_dy = dy;
        }
    qInfo("preview against the sheet: overlap %.2f of the ink, shifted %d, %d px", best, best_dx,
          best_dy);
    QVERIFY2(std::abs(best_dx) <= 8 && std::abs(best_dy) <= 8, "the strips line up");
    const int pitch = row_of(150) - row_of(0);
    for (int i = 0; i < upper_line_length; ++i) {
        const auto [top, bottom] = band(i);
        const double own = overlap.iou(base_dx + best_dx, base_dy + best_dy, top, bottom);
        double other = 0;
        for (int j = 0; j < upper_line_length; ++j)
            if (j != i)
                other = std::max(other, overlap.iou(base_dx + best_dx, base_dy + best_dy, top,
                                                    bottom, (j - i) * pitch));
        const double covered =
            overlap.iou(base_dx + best_dx, base_dy + best_dy, top, bottom, 0, true);
        qInfo("character %d: overlap %.2f with its own place, at most %.2f with another's; "
              "%.2f of its ink on the sheet lies in the preview's",
              i + 1, own, other, covered);
        // The brush curve's widths and the simulator's brush may differ: the shapes
        // must lie on each other, and far better than on any other character.
        QVERIFY2(
            own >= 0.45 && covered >= 0.9,
            qPrintable(QStringLiteral("character %1: %2, %3").arg(i + 1).arg(own).arg(covered)));
        QVERIFY2(own >= 2 * other, qPrintable(QStringLiteral("character %1").arg(i + 1)));
    }
}

// The arm in memory, held where the slow arm of a real line would still be: the
// first path goes out, the picture still shows it as the stroke under way until
// the arm reports it completed. Paused, the clock and the time left stand still
// and "已暂停" shows; end brings the upper line back.
void TestWritingView::follows_confirmed_paths_and_stands_still_while_paused() {
    MemoryJobWindow w;
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    const WritingView& view = *w.window->preview().writing_view_widget();
    w.mark();
    // Held as the first path arrives: sent, not yet drawn.
    w.sim.hold_when([](const QString& hex) { return frame_story::word(hex) == "path"; });
    w.window->form().pushButton_17->click();
    QVERIFY(w.wait_story_has("paths 1", 20000));
    QVERIFY(w.sim.held());
    // Sent, not yet drawn: the stroke is under way, nothing is written.
    QVERIFY(wait_until([&] { return view.preview()->progress().writing; }, 2000));
    QCOMPARE(view.preview()->progress(), (LineProgress{0, 0, true}));
    QVERIFY(view.progress_text().contains(QStringLiteral("第1字/共7字“小”  笔画 0/1")));
    // Held next on the second character's way to the ink stone.
    w.sim.hold_when([](const QString& hex) { return frame_story::word(hex) == ink_move; });
    w.sim.release();
    // Drawn: the stroke is written, and then the character.
    QVERIFY(wait_until(
        [&] {
            const LineProgress p = view.preview()->progress();
            return p.confirmed == 1 || p.character == 1;
        },
        20000));

    // Pause once the second character is on its way to the ink stone.
    QVERIFY(wait_until(
        [&] {
            return view.current_character() == 1 && view.current_step() == WriteStep::dip &&
                   !arm_state().sliding_table_flag;
        },
        20000));
    QVERIFY(w.wait_story_ends(ink_move, 20000));
    QVERIFY(w.sim.held());
    w.window->form().pushButton_17->click();
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(view.progress_text().contains(QStringLiteral("已暂停")));
    const double spent = view.spent_seconds();
    const std::optional<double> left = view.remaining_seconds();
    QVERIFY(left && *left > 0);
    QTest::qWait(600);
    QCOMPARE(view.spent_seconds(), spent);
    QCOMPARE(view.remaining_seconds(), left);
    QVERIFY(view.progress_text().contains(QStringLiteral("已暂停")));

    w.window->form().pushButton_17->click(); // resume
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("暂停"));
    QVERIFY(!view.progress_text().contains(QStringLiteral("已暂停")));
    QVERIFY(wait_until([&] { return view.spent_seconds() > spent + 0.2; }, 5000));
    w.sim.release();

    QVERIFY(wait_until([&] { return !arm_state().sliding_table_flag; }, 20000));
    w.window->form().pushButton_19->click();
    QVERIFY(wait_until([&] { return !w.job_running(); }, 5000));
    QCOMPARE(view.line().name, QStringLiteral("上联"));
    QCOMPARE(view.preview()->progress(), LineProgress{});
    QVERIFY(!view.running());
}

// The arm in memory runs many times the nominal speeds: after its first line
// the estimate starts from a quicker pace, on the next line and after a restart.
void TestWritingView::pace_learnt_from_a_line_and_kept() {
    MemoryJobWindow w(quickest_arm);
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    const WritingView* view = w.window->preview().writing_view_widget();
    QCOMPARE(view->arm_pace(), 1.0); // nothing kept yet
    QSignalSpy learnt(view, &WritingView::arm_pace_learned);
    w.window->form().pushButton->click();
    w.window->form().pushButton_17->click();
    QVERIFY(learnt.wait(30000));
    const double pace = view->arm_pace();
    // Half way from 1 toward the line's own, which is quicker.
    QVERIFY2(pace >= 0.5 && pace < 1, qPrintable(QString::number(pace)));
    QCOMPARE(learnt.first().first().toDouble(), pace);
    QVERIFY(wait_until([&] { return !w.job_running(); }, 5000));
    QCOMPARE(view->line().name, QStringLiteral("下联"));

    w.window.reset();
    w.window = std::make_unique<MainWindow>();
    w.window->update_check_timer().stop();
    const double kept = w.window->preview().writing_view_widget()->arm_pace();
    QVERIFY2(std::abs(kept - pace) < 1e-5, qPrintable(QString::number(kept)));
}

QTEST_MAIN(TestWritingView)
#include "test_writing_view.moc"
