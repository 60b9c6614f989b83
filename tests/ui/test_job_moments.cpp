// Pause and end at each moment of a character against the arm simulator (its
// core in memory, held in each moment until the press): in a sliding-table
// wait, a point movement, the completion wait and the return to zero; an
// out-of-bounds report ending the job; quitting during a line.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "job_window.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

// The word in the story that shows the job in each moment.
const QString ink_move = "to -7.39 -237.91 91.22";
const QStringList end_frames{"c4", "c5", "zero", "table zero"};

// The next step of the job after each moment.
QString step_after(const QString& moment) {
    if (moment == ink_move)
        return "by 0 -25 11";
    if (moment == "paths 1")
        return "c5";
    return "table zero";
}

// Whether the frame (hex) begins the moment: from it on the arm is held, so
// the job stays in the moment until the test has pressed its button.
std::function<bool(const QString&)> begins(const QString& moment) {
    bool lifted = false;
    return [moment, lifted](const QString& hex) mutable {
        const QString word = frame_story::word(hex);
        lifted = lifted || word == "by 0 0 20";
        if (moment == "paths 1")
            return word.startsWith("path");
        // The job's own return to zero follows the lift; the sequence's came before.
        return word == moment && (moment != "zero" || lifted);
    };
}

} // namespace

class TestJobMoments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pause_and_end_at_each_moment_data();
    void pause_and_end_at_each_moment();
    void end_during_a_table_wait();
    void out_of_bounds_ends_the_job();
    void pause_lands_with_the_brush_lifted_data();
    void pause_lands_with_the_brush_lifted();
    void out_of_bounds_stops_while_its_message_stays_open();
    void quitting_during_a_line();

private:
    // Chooses couplet 1 and starts its upper line.
    void start_line(MemoryJobWindow& w);
};

void TestJobMoments::initTestCase() {
    QFile::remove("test.log");
    install_log_files({QDir::current().absoluteFilePath("test.log")});
}

void TestJobMoments::start_line(MemoryJobWindow& w) {
    // The moments are caught by holding the arm; the fixed pauses add nothing.
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.mark();
    w.window->form().pushButton_17->click();
    QVERIFY(w.job_running());
}

void TestJobMoments::pause_and_end_at_each_moment_data() {
    QTest::addColumn<QString>("moment"); // the story's last word while in it
    QTest::addColumn<bool>("end");       // else pause, then resume
    for (const QString& moment : {ink_move, QStringLiteral("paths 1"), QStringLiteral("zero")}) {
        const QString name = moment == ink_move ? "ink-stone move" : moment;
        QTest::newRow(qPrintable(name + ", pause")) << moment << false;
        QTest::newRow(qPrintable(name + ", end")) << moment << true;
    }
}

void TestJobMoments::pause_and_end_at_each_moment() {
    QFETCH(QString, moment);
    QFETCH(bool, end);
    MemoryJobWindow w;
    w.sim.hold_when(begins(moment));
    start_line(w);
    // The job's own return to zero follows the lift; the sequence's came before.
    QVERIFY(wait_until(
        [&] {
            const QStringList s = w.story();
            return !s.isEmpty() && s.last() == moment &&
                   (moment != "zero" || s.contains("by 0 0 20"));
        },
        20000));
    // The moment's wait began before this.
    const std::chrono::milliseconds moment_seen = wait_clock::now();
    const wait_clock::ResetOnExit reset_clock;
    QVERIFY(w.sim.held());
    const int before = w.story().size();
    if (end) {
        w.window->form().pushButton_19->click();
        // Taken at once: the arm still held in the moment, the job has ended
        // by the press, not by a bound of its own.
        QVERIFY(w.sim.held());
        QVERIFY(w.job_ended_by_the_press());
        w.sim.release();
        QVERIFY(!w.job_running());
        QVERIFY(w.wait_story_ends("table zero", 2000));
        QCOMPARE(w.story_of_all_sent().mid(before), end_frames);
        QVERIFY(w.fields_writable());
        QVERIFY(!w.window->job_state().task_in_progress());
        // Mid-line, end asked first; the line and character are kept for continuing.
        QCOMPARE(w.messages->texts().size(), 1);
        QVERIFY(w.messages->texts().first().startsWith(QStringLiteral("结束写字？")));
        QVERIFY(w.window->preview().continue_action()->isEnabled());
        // At the return to zero the character is written whole: the next one is kept.
        QCOMPARE(w.window->job_state().continue_point()->character, moment == "zero" ? 1 : 0);
        return;
    }
    // The pause lands once the step's motion is through and the brush is off
    // the paper: nothing goes out while the arm is held in the moment.
    w.window->form().pushButton_17->click();
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QTest::qWait(300);
    if (moment != "paths 1")
        QCOMPARE(w.story().mid(before), QStringList());
    w.sim.release();
    QVERIFY(w.wait_story_has("c2", 5000));
    QVERIFY(wait_until([&] { return w.window->job_state().phase() == JobPhase::paused; }, 2000));
    // Held: the job sends nothing more until start.
    const int held_at = w.story().size();
    QTest::qWait(500);
    QCOMPARE(w.story().size(), held_at);
    QCOMPARE(w.story().last(), QStringLiteral("c2"));
    w.window->form().pushButton_17->click();
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("暂停"));
    QVERIFY(w.wait_story_has("c3", 3000));
    const QStringList after = w.story().mid(held_at - 1);
    QCOMPARE(after.mid(0, 3), (QStringList{"c2", "devices?", "c3"}));
    QVERIFY(w.wait_story_has(step_after(moment), 8000));
    QVERIFY(w.job_running());
    (void)moment_seen;
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestJobMoments::end_during_a_table_wait() {
    MemoryJobWindow w;
    // Held from the table's first move on, the table stays on its way.
    w.sim.hold_when([](const QString& hex) { return frame_story::word(hex) == "table 0"; });
    start_line(w);
    QVERIFY(wait_until(
        [&] { return w.story().contains("table 0") && arm_state().sliding_table_flag; }, 10000));
    w.mark();
    w.window->form().pushButton_19->click();
    // Taken at once: the stop and finish go out, the arm home; the table is asked
    // where it stands and sent home once it stands.
    QVERIFY(w.sim.held());
    QVERIFY(w.job_ended_by_the_press());
    QVERIFY(!w.job_running());
    QVERIFY(w.wait_story_has("zero", 2000));
    QTest::qWait(300);
    QStringList story = w.story();
    QCOMPARE(story.mid(0, 3), (QStringList{"c4", "c5", "zero"}));
    QVERIFY(!story.contains("table zero"));
    QCOMPARE(w.window->job_state().phase(), JobPhase::ending);
    w.sim.release();
    QVERIFY(w.wait_story_ends("table zero", 3000));
    QVERIFY(
        wait_until([&] { return w.window->job_state().phase() == JobPhase::upper_next; }, 2000));
    QVERIFY(w.fields_writable());
    QCOMPARE(w.messages->texts().size(), 1); // the question before end
}

void TestJobMoments::out_of_bounds_ends_the_job() {
    MemoryJobWindow w;
    // An ink stone beyond the arm's reach: the arm halts and reports it.
    arm_state().set_lnkstone_position2({"-400", "-237.91", "91.22"});
    start_line(w);
    QVERIFY(w.wait_story_ends("table zero", 5000));
    QVERIFY(wait_until([&] { return !w.job_running(); }, 2000));
    const QStringList story = w.story();
    QCOMPARE(story.mid(story.size() - 6),
             (QStringList{"c1", "to -400 -237.91 91.22"} + end_frames));
    QCOMPARE(w.messages->texts(), QStringList{"路径越界"});
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(w.fields_writable());
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
}

void TestJobMoments::out_of_bounds_stops_while_its_message_stays_open() {
    // The armsim program flags every report out of bounds from the 20th path
    // start of couplet 1's upper line on; the message stays open for a while.
    JobWindow w(quick_arm + QStringList{"--out-of-bounds-at-path", "20"},
                GlyphFixture::Kind::installed);
    w.drop_fixed_pauses();
    bool held_open = false;
    w.messages->while_open = [&](const QString& text) {
        if (text != QStringLiteral("路径越界"))
            return;
        held_open = true;
        QTest::qWait(1500); // a dialog's own loop goes on meanwhile
    };
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.window->form().pushButton_17->click();
    QVERIFY(wait_until([&] { return held_open; }, 30000));
    QTest::qWait(300);
    const QList<LoggedFrame> frames = w.sim.frames();
    // The 20th path start, the first frame after it that flags nothing more, and the stop.
    int starts = 0, flagged_at = -1, stop_at = -1;
    for (int i = 0; i < frames.size(); ++i) {
        const QList<int> b = frame_story::bytes_of(frames[i].hex);
        if (flagged_at < 0 && b.value(3) == 70 && b.value(5) == 1 && ++starts == 20)
            flagged_at = i;
        if (flagged_at >= 0 && stop_at < 0 && frame_story::word(frames[i].hex) == "c4")
            stop_at = i;
    }
    QVERIFY(flagged_at >= 0 && stop_at > flagged_at);
    // The first flagged report follows the path start within a report (2 ms here);
    // the stop follows it within 100 ms.
    const double delay = frames[stop_at].seconds - frames[flagged_at].seconds;
    QVERIFY2(delay <= 0.102, qPrintable(QString::number(delay)));
    // After the stop no movement and no path reaches the arm: end's own commands only.
    QStringList after;
    for (int i = stop_at + 1; i < frames.size(); ++i) {
        const QList<int> b = frame_story::bytes_of(frames[i].hex);
        QVERIFY2(b.value(3) != 68 && b.value(3) != 70, qPrintable(frames[i].hex));
        after << frame_story::word(frames[i].hex);
    }
    QCOMPARE(after, (QStringList{"c5", "zero", "table zero"}));
    QVERIFY(!w.job_running());
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
    QVERIFY(w.messages->texts().contains(QStringLiteral("路径越界")));
}

void TestJobMoments::pause_lands_with_the_brush_lifted_data() {
    QTest::addColumn<int>("glyphs");              // GlyphFixture::Kind
    QTest::addColumn<bool>("within_a_character"); // lands before the character's finish
    // Couplet 1's installed glyphs have several strokes: the pause lands between two.
    QTest::newRow("between strokes") << int(GlyphFixture::Kind::installed) << true;
    // One stroke each: the pause lands once the character's lift is through.
    QTest::newRow("after the character's lift") << int(GlyphFixture::Kind::small) << false;
}

void TestJobMoments::pause_lands_with_the_brush_lifted() {
    QFETCH(int, glyphs);
    MemoryJobWindow w(quicker_arm, static_cast<GlyphFixture::Kind>(glyphs));
    start_line(w);
    // Pressed while the brush is on the paper, drawing the first character.
    QVERIFY(wait_until(
        [&] {
            return !w.story().filter(QRegularExpression("^paths ")).isEmpty() &&
                   arm_state().reported_z().toDouble() < 85.3 - 0.5;
        },
        20000));
    w.mark();
    w.window->form().pushButton_17->click();
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(wait_until([&] { return w.window->job_state().phase() == JobPhase::paused; }, 10000));
    // The simulator noted where the brush stood as the hold began: off the paper.
    const QStringList pauses = w.sim.notes().filter(QStringLiteral("paused at"));
    QCOMPARE(pauses.size(), 1);
    QVERIFY2(pauses.first().endsWith(QStringLiteral("brush off the paper")),
             qPrintable(pauses.first()));
    const QStringList story = w.story();
    QCOMPARE(story.last(), QStringLiteral("c2"));
    // Held, and it stays off the paper until start goes on.
    QTest::qWait(300);
    QCOMPARE(w.story(), story);
    QVERIFY(arm_state().reported_z().toDouble() >= 85.3);
    w.window->form().pushButton_17->click();
    QVERIFY(w.wait_story_has("c3", 3000));
    QVERIFY(
        wait_until([&] { return w.window->job_state().phase() == JobPhase::lower_next; }, 60000));
    QCOMPARE(w.sim.notes().filter(QStringLiteral("on the paper")), QStringList());
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestJobMoments::quitting_during_a_line() {
    MemoryJobWindow w;
    start_line(w);
    QVERIFY(w.wait_story_has("paths 1", 5000));
    WriteWord* job = w.window->job().writing_job();
    w.messages->queue_answers({1});
    QVERIFY(w.window->close());
    QCOMPARE(w.messages->texts(), QStringList{"正在写字，退出将结束任务，确定退出吗?"});
    QVERIFY(job->isFinished());
    QVERIFY(!arm_state().sers()->is_open());
    // The task ends as on end before the link goes down: nothing queued runs on.
    QVERIFY(w.wait_story_ends("link 2", 3000));
    const QStringList story = w.story();
    QCOMPARE(story.mid(story.size() - 5), end_frames + QStringList{"link 2"});
}

QTEST_MAIN(TestJobMoments)
#include "test_job_moments.moc"
