// Whole lines against the arm simulator (its core, in memory): the upper line,
// then the lower one, then the upper again; couplet 10's six-character lower
// line; end between the lines, after an end and with nothing chosen; pause and
// resume in a line.
#include "base/logging.h"
#include "job_window.h"

#include <QFile>

namespace {

const QStringList end_frames{"c4", "c5", "zero", "table zero"};

// Neither the table's travel nor the job's fixed pauses are what these tests check.
struct LineWindow : MemoryJobWindow {
    LineWindow() : MemoryJobWindow(quickest_arm) { drop_fixed_pauses(); }
};

// Presses start and waits until the line it began has been written.
bool write_line(LineWindow& w, const std::vector<int>& glyphs) {
    w.mark();
    w.window->form().pushButton_17->click();
    if (!w.window->job().writing_job() || w.window->job().writing_job()->glyphs() != glyphs)
        return false;
    return wait_until(
        [&] {
            return !w.job_running() &&
                   w.window->form().pushButton_17->text() == QStringLiteral("开始");
        },
        60000);
}

bool enable_cycle_in(const QStringList& story) {
    return story.contains("table enable 0");
}

} // namespace

class TestJobLines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void upper_lower_and_upper_again();
    void lower_line_of_couplet_10();
    void end_between_the_lines_and_after_an_end();
    void end_with_nothing_chosen();
};

void TestJobLines::initTestCase() {
    QFile::remove("test.log");
    install_log_files({QDir::current().absoluteFilePath("test.log")});
}

void TestJobLines::upper_lower_and_upper_again() {
    LineWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    QVERIFY(write_line(w, {1, 2, 3, 4, 5, 6, 7}));
    QVERIFY(enable_cycle_in(w.story()));
    QCOMPARE(w.window->job_state().phase(), JobPhase::lower_next);
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), GlyphFixture::small_text(7));
    QVERIFY(w.fields_read_only()); // only end makes them writable
    QVERIFY(write_line(w, {8, 9, 10, 9, 11, 12, 13}));
    QVERIFY(!enable_cycle_in(w.story()));
    QCOMPARE(w.story().mid(0, 2), (QStringList{"devices?", "zero"}));
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
    QVERIFY(write_line(w, {1, 2, 3, 4, 5, 6, 7}));
    QVERIFY(enable_cycle_in(w.story()));
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestJobLines::lower_line_of_couplet_10() {
    LineWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().pushButton_10->click();
    QVERIFY(write_line(w, {109, 109, 110, 111, 112, 113, 48}));
    QVERIFY(write_line(w, {114, 7, 115, 75, 56, 68}));
    const QStringList story = w.story();
    QVERIFY(story.contains("table 750") && !story.contains("table 900"));
    QCOMPARE(story.count("c5"), 6);
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
}

void TestJobLines::end_between_the_lines_and_after_an_end() {
    LineWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    QVERIFY(write_line(w, {1, 2, 3, 4, 5, 6, 7}));
    // The couplet is still a task in progress: end sends the stop signal too.
    w.mark();
    w.window->form().pushButton_19->click();
    QVERIFY(w.wait_story_ends("table zero", 2000));
    QCOMPARE(w.story(), end_frames);
    QVERIFY(w.fields_writable());
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), GlyphFixture::small_text(1));
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);

    // The next start writes the upper line again, from rest; pause and start resume it.
    w.mark();
    w.window->form().pushButton_17->click();
    WriteWord* job = w.window->job().writing_job();
    QCOMPARE(job->glyphs(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    QVERIFY(w.wait_story_has("table enable 0", 3000));
    // Pause while the arm draws: it lands once the brush is lifted; start resumes it.
    QVERIFY(w.wait_story_ends("paths 1", 5000));
    w.mark();
    w.window->form().pushButton_17->click();
    QVERIFY(w.wait_story_has("c2", 5000));
    w.window->form().pushButton_17->click();
    QVERIFY(w.wait_story_has("c3", 2000));
    const QStringList resumed = w.story();
    QCOMPARE(resumed.mid(resumed.indexOf("c2"), 3), (QStringList{"c2", "devices?", "c3"}));
    QCOMPARE(w.window->job().writing_job(), job);
    QVERIFY(w.job_running());

    // End, then end again: with no task the stop signal is left out.
    w.mark();
    QVERIFY(w.wait_story_ends("paths 1", 5000));
    w.window->form().pushButton_19->click();
    QVERIFY(w.wait_story_ends("table zero", 2000));
    w.mark();
    w.window->form().pushButton_19->click();
    QVERIFY(w.wait_story_ends("table zero", 2000));
    QCOMPARE(w.story(), (QStringList{"c5", "zero", "table zero"}));
    // The end mid-line asked first.
    QCOMPARE(w.messages->texts().size(), 1);
    QVERIFY(w.messages->texts().first().startsWith(QStringLiteral("结束写字？")));
}

void TestJobLines::end_with_nothing_chosen() {
    LineWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().lineEdit->setReadOnly(true);
    w.mark();
    w.window->form().pushButton_19->click();
    // No first glyph to show: the zero moves are left out.
    QCOMPARE(w.story_of_all_sent(), QStringList{"c5"});
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(w.fields_writable());
}

QTEST_MAIN(TestJobLines)
#include "test_job_lines.moc"
