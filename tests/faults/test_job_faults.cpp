// A writing job whose link fails in the middle of a line, against the arm
// simulator: the device hangs up (the simulator is killed), or the arm falls
// silent (the simulator is stopped). The job ends in
// bounded time, the couplet is left Stalled (task under way, no next line),
// and end, once an arm is connected again, returns it to its upper line.
#include "base/logging.h"
#include "tests/ui/job_window.h"

#include <QDir>
#include <QFile>

#include <signal.h>

class TestJobFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void link_lost_mid_line_stalls_and_end_recovers_data();
    void link_lost_mid_line_stalls_and_end_recovers();
};

void TestJobFaults::initTestCase() {
    QFile::remove("test.log");
    install_log_files({QDir::current().absoluteFilePath("test.log")});
}

void TestJobFaults::link_lost_mid_line_stalls_and_end_recovers_data() {
    QTest::addColumn<int>("signal");      // what the simulator's process gets
    QTest::addColumn<QString>("message"); // what the operator is told
    // Killed, the simulator's side of the line hangs up; stopped, it falls silent.
    QTest::newRow("hang-up") << int(SIGKILL) << QStringLiteral("与机械臂连接中断");
    QTest::newRow("silence") << int(SIGSTOP) << QStringLiteral("连接失败");
}

void TestJobFaults::link_lost_mid_line_stalls_and_end_recovers() {
    QFETCH(int, signal);
    QFETCH(QString, message);
    JobWindow w(quickest_arm + QStringList{"--stall-at-path", "1"}); // stands at the first path
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.mark();
    w.window->form().pushButton_17->click();
    QVERIFY(w.job_running());
    // The fault comes while the first character's paths are being written.
    QVERIFY(w.wait_story_has("paths 1", 20000));
    QVERIFY(w.job_running());
    const auto simulator = static_cast<pid_t>(w.sim.process_id());
    QCOMPARE(::kill(simulator, signal), 0);

    // Silence is noticed after 2 s without a byte; a hang-up at once.
    QVERIFY(wait_until([&] { return !w.job_running(); }, 6000));
    QVERIFY(w.messages->wait_for(1, 3000));
    QCOMPARE(w.messages->texts(), QStringList{message});
    QVERIFY(!arm_state().ping_flag);
    // The window is back to not connected.
    QVERIFY(wait_until(
        [&] { return w.window->form().pushButton_16->text() == QStringLiteral("连接"); }, 3000));
    // Stalled: the task stays under way on the upper line, no next line.
    QVERIFY(wait_until([&] { return w.window->job_state().phase() == JobPhase::stalled; }, 3000));
    QCOMPARE(w.window->job_state().line(), JobLine::upper);
    // A stalled task refuses another couplet.
    w.window->form().pushButton_2->click();
    QVERIFY(w.messages->wait_for(2, 3000));
    QCOMPARE(w.messages->texts().last(), QStringLiteral("正在执行任务中"));

    // Another arm on a fresh device; end brings the couplet back to its upper line.
    ArmsimProcess second(quickest_arm);
    QVERIFY(second.started());
    const QString device = second.device();
    w.window->connection().list_ports = [device] { return QStringList{device}; };
    w.window->connection().refresh();
    // Connecting offers to go on from the stall: declined here.
    w.messages->queue_answers({0});
    w.window->form().pushButton_16->click();
    QVERIFY(arm_state().ping_flag);
    QVERIFY(w.messages->wait_for(3, 3000));
    w.window->form().pushButton_19->click();
    QVERIFY(wait_until(
        [&] { return frame_story::story(second.frame_hex()).contains("table zero"); }, 5000));
    const QStringList story = frame_story::story(second.frame_hex());
    QVERIFY2(story.contains("c4") && story.contains("c5") && story.contains("zero"),
             qPrintable(story.join(" | ")));
    QVERIFY(
        wait_until([&] { return w.window->job_state().phase() == JobPhase::upper_next; }, 3000));
    QVERIFY(w.fields_writable());
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    ::kill(simulator, SIGKILL); // a stopped simulator would not end on request
}

QTEST_MAIN(TestJobFaults)
#include "test_job_faults.moc"
