// Pause and end at each moment of a character against the arm simulator (its
// core in memory, held in each moment until the press): in a sliding-table
// wait, a point movement, the completion wait and the return to zero; an
// out-of-bounds report ending the job; quitting during a line.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "job_window.h"

#include <QElapsedTimer>
#include <QFile>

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
    void refused_while_the_table_moves();
    void out_of_bounds_ends_the_job();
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
    w.window->pushButton->click();
    w.mark();
    w.window->pushButton_17->click();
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
        QElapsedTimer clock;
        clock.start();
        w.window->pushButton_19->click();
        QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
        w.sim.release();
        QVERIFY(!w.job_running());
        QVERIFY(w.wait_story_ends("table zero", 2000));
        QTest::qWait(500);
        QCOMPARE(w.story().mid(before), end_frames);
        QVERIFY(w.fields_writable());
        QVERIFY(!w.window->job_state().task_in_progress());
    } else {
        w.window->pushButton_17->click();
        QCOMPARE(w.window->pushButton_17->text(), QStringLiteral("开始"));
        w.sim.release(); // paused now by the job's own signal
        QVERIFY(w.wait_story_ends("c2", 1000));
        const QString next = step_after(moment);
        if (moment == ink_move) {
            // The held arm does not arrive: the job moves on once the 10 s bound
            // has run out by the wait clock, which the test moves on.
            wait_clock::advance(moment_seen + 8000ms - wait_clock::now());
            QTest::qWait(1500);
            // 9.5 s and more by the wait clock since the move began.
            QCOMPARE(w.story().mid(before), QStringList{"c2"});
            wait_clock::advance(moment_seen + 10500ms - wait_clock::now());
            QVERIFY(w.wait_story_ends(next, 2000));
        } else {
            // Waits last while the arm is held.
            QTest::qWait(1500);
            QCOMPARE(w.story().mid(before), QStringList{"c2"});
        }
        w.window->pushButton_17->click();
        QCOMPARE(w.window->pushButton_17->text(), QStringLiteral("暂停"));
        QVERIFY(w.wait_story_has("c3", 3000));
        QVERIFY(w.wait_story_has(next, 8000));
        const QStringList after = w.story().mid(before);
        QVERIFY2(after.size() >= 3, qPrintable(after.join(" | ")));
        QCOMPARE(after.mid(0, 3).join(" | "),
                 (QStringList{"c2", moment == ink_move ? next : "devices?",
                              moment == ink_move ? "devices?" : "c3"})
                     .join(" | "));
        QVERIFY(w.job_running());
    }
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestJobMoments::refused_while_the_table_moves() {
    MemoryJobWindow w;
    // Held from the table's first move on, the table stays on its way.
    w.sim.hold_when([](const QString& hex) { return frame_story::word(hex) == "table 0"; });
    start_line(w);
    QVERIFY(wait_until(
        [&] { return w.story().contains("table 0") && arm_state().sliding_table_flag; }, 10000));
    w.mark();
    w.window->pushButton_17->click();
    w.window->pushButton_19->click();
    QCOMPARE(w.messages->texts(), (QStringList{"滑动台运动中无法暂停", "滑动台运动中无法结束"}));
    QCOMPARE(w.window->pushButton_17->text(), QStringLiteral("暂停"));
    QTest::qWait(300);
    // Only the wait's own queries went out.
    QCOMPARE(w.story(), QStringList{"table in place?"});
    QVERIFY(w.job_running());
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
    QCOMPARE(w.window->pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(w.fields_writable());
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
}

void TestJobMoments::quitting_during_a_line() {
    MemoryJobWindow w;
    start_line(w);
    QVERIFY(w.wait_story_has("paths 1", 5000));
    WriteWord* job = w.window->writing_job();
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
