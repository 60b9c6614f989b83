// The jog controls against the arm simulator: each press moves the arm by the
// chosen step along one axis, presses in a row add up, the down height and
// the ink stone are taught where the jogs led; refused without a link, during
// a task and beyond the arm's reach.
#include "base/logging.h"
#include "link/arm_state.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "link/tx_packet.h"
#include "tests/job/frame_story.h"
#include "tests/link/sim_link.h"
#include "tests/support/message_recorder.h"
#include "tests/ui/job_phases.h"
#include "ui/jog_panel.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using Position = std::array<double, 3>;
Q_DECLARE_METATYPE(Position)

class TestJogControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void target_within_reach_data();
    void target_within_reach();
    void jogs_move_by_the_step_and_teach();
    void refused_data();
    void refused();

private:
    void connect_window();
    // Chooses the step and presses the button for the axis and direction.
    void jog(const QString& step, int axis, int sign);
    QStringList story_since(int frames) const {
        return frame_story::story(sim->frame_hex().mid(frames));
    }

    std::unique_ptr<ArmsimProcess> sim;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MainWindow> window;
};

void TestJogControls::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestJogControls::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    sim = std::make_unique<ArmsimProcess>(QStringList{"--speed", "800", "--rate", "100"});
    QVERIFY(sim->started());
    window = std::make_unique<MainWindow>();
    window->update_check_timer().stop();
    const QString device = sim->device();
    window->connection().list_ports = [device] { return QStringList{device}; };
}

void TestJogControls::cleanup() {
    window.reset();
    sim.reset();
    messages.reset();
    arm_state().reset();
}

void TestJogControls::connect_window() {
    window->connection().refresh();
    window->form().pushButton_16->click();
    QVERIFY(arm_state().ping_flag);
    QVERIFY(wait_until([] { return arm_state().last_position().has_value(); }, 3000));
    // Connecting sends the version query last: once the simulator has it, a
    // count of frames taken next leaves the connect's frames out.
    QVERIFY(wait_until([&] { return frame_story::story(sim->frame_hex()).contains("version?"); },
                       3000));
}

void TestJogControls::jog(const QString& step, int axis, int sign) {
    JogPanel* panel = window->teach().jog_controls();
    panel->step_box()->setCurrentText(step);
    panel->button(axis, sign)->click();
}

void TestJogControls::target_within_reach_data() {
    QTest::addColumn<Position>("from");
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<Position>("to");
    const Position zero{0, -247, 144};
    QTest::newRow("x +10 from zero") << zero << 0 << 10.0 << true << Position{10, -247, 144};
    QTest::newRow("z -0.1 from zero") << zero << 2 << -0.1 << true << Position{0, -247, 143.9};
    QTest::newRow("onto the bound")
        << Position{290, -247, 144} << 0 << 10.0 << true << Position{300, -247, 144};
    QTest::newRow("past x") << Position{295, -247, 144} << 0 << 10.0 << false << Position{};
    QTest::newRow("past y toward the base")
        << Position{0, -0.5, 144} << 1 << 1.0 << false << Position{};
    QTest::newRow("below the table") << Position{0, -247, 0.05} << 2 << -0.1 << false << Position{};
}

void TestJogControls::target_within_reach() {
    QFETCH(Position, from);
    QFETCH(int, axis);
    QFETCH(double, step);
    QFETCH(bool, reachable);
    QFETCH(Position, to);
    const std::optional<Position> target = jog_target(from, axis, step);
    QCOMPARE(target.has_value(), reachable);
    if (reachable) {
        for (size_t i = 0; i < 3; ++i)
            QVERIFY(qFuzzyCompare(1 + (*target)[i], 1 + to[i]));
    }
}

void TestJogControls::jogs_move_by_the_step_and_teach() {
    connect_window();
    const int before = sim->frame_hex().size();
    jog("10", 0, +1);
    // Presses in a row add up, each from where the last one led.
    jog("1", 2, -1);
    jog("1", 2, -1);
    jog("1", 2, -1);
    jog("0.1", 0, -1);
    jog("0.1", 0, -1);
    QCOMPARE(story_since(before),
             (QStringList{"to 10 -247 144", "to 10 -247 143", "to 10 -247 142", "to 10 -247 141",
                          "to 9.9 -247 141", "to 9.8 -247 141"}));
    QVERIFY(wait_until([] { return arm_state().reported_z() == "141.00"; }, 3000));
    window->form().pushButton_13->click();
    QCOMPARE(window->form().lineEdit->text(), QStringLiteral("141.00"));
    QVERIFY(wait_until(
        [] { return arm_state().reported_position().join(' ') == "9.80 -247.00 141.00"; }, 3000));
    window->form().pushButton_20->click();
    QCOMPARE(arm_state().lnkstone_position2().join(' '), QStringLiteral("9.80 -247.00 141.00"));
    QCOMPARE(messages->texts(), QStringList());
}

void TestJogControls::refused_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("link down") << "link down"
                               << "请先连接机械臂";
    QTest::newRow("task in progress") << "task"
                                      << "正在执行任务中";
    QTest::newRow("beyond the reach") << "near the top"
                                      << "超出机械臂范围";
}

void TestJogControls::refused() {
    QFETCH(QString, situation);
    QFETCH(QString, message);
    if (situation != "link down")
        connect_window();
    if (situation == "task")
        put_task_under_way(window->job_state());
    if (situation == "near the top") {
        QVERIFY(linear_movement(0, -247, 295));
        QVERIFY(wait_until([] { return arm_state().reported_z() == "295.00"; }, 3000));
    }
    const int before = sim->frame_hex().size();
    jog("10", 2, +1);
    QCOMPARE(messages->texts(), QStringList{message});
    // Nothing went out: without a link nothing can; with it, a version query
    // sent now is the first frame the arm gets.
    if (situation == "link down") {
        QCOMPARE(story_since(before), QStringList());
        return;
    }
    QCOMPARE(TxPacket(version_query_packet()), TxResult::sent);
    QVERIFY(wait_until([&] { return !story_since(before).isEmpty(); }, 5000));
    QCOMPARE(story_since(before), QStringList{"version?"});
}

QTEST_MAIN(TestJogControls)
#include "test_jog_controls.moc"
