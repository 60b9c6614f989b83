// Controls that a press would refuse look it: which controls and why in each
// state, as their handlers would answer; and in the window, a refused control
// greyed with its reason as tooltip, a press still answered with the message,
// its own look and tooltip back once the press would be taken.
#include "glyphs/couplet_table.h"
#include "link/arm_state.h"
#include "tests/support/memory_arm.h"
#include "tests/support/message_recorder.h"
#include "tests/ui/job_phases.h"
#include "ui/jog_panel.h"
#include "ui/main_window.h"
#include "ui/press_refusal.h"
#include "ui/refusal_look.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(ControlsState)

namespace {

const QString link_first = QStringLiteral("请先连接机械臂");
const QString task_on = QStringLiteral("正在执行任务中");
const QString calibrating_now = QStringLiteral("正在校准中");

// The controls in the order of the table's answers.
const RefusableControl controls[] = {
    RefusableControl::couplet, RefusableControl::connect,   RefusableControl::start,
    RefusableControl::end,     RefusableControl::calibrate, RefusableControl::pen_lift,
    RefusableControl::jog,
};

ControlsState connected_state(JobPhase phase, bool chosen) {
    ControlsState s;
    s.connected = s.link_up = s.port_open = true;
    s.phase = phase;
    s.task_in_progress = phase != JobPhase::no_couplet && phase != JobPhase::upper_next;
    s.couplet_chosen = chosen;
    return s;
}

// How blue a picture of a button is: the share of its pixels in the command
// look's blue, which the greyed look has none of.
double blue_share(QWidget* button) {
    const QImage image = button->grab().toImage();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() - c.red() > 60;
        }
    return double(blue) / (image.width() * image.height());
}

} // namespace

class TestRefusalLook : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void window_greys_refused_controls_that_still_answer();
    void look_follows_connect_and_lost_link();
};

void TestRefusalLook::refusals_data() {
    QTest::addColumn<ControlsState>("state");
    // couplet, connect, start, end, calibrate, pen lift, jog; empty: taken.
    QTest::addColumn<QStringList>("answers");

    QTest::newRow("not connected")
        << ControlsState{}
        << QStringList{"", "", link_first, link_first, link_first, "请连接机械臂", link_first};
    QTest::newRow("connected, no couplet") << connected_state(JobPhase::no_couplet, false)
                                           << QStringList{"", "", "请先选择对联", "", "", "", ""};
    QTest::newRow("couplet chosen")
        << connected_state(JobPhase::upper_next, true) << QStringList{"", "", "", "", "", "", ""};
    const QStringList under_way{task_on, "执行任务中稍后再试", "", "", task_on, "", task_on};
    for (const JobPhase phase :
         {JobPhase::starting, JobPhase::writing, JobPhase::pausing, JobPhase::paused,
          JobPhase::lower_next, JobPhase::ending, JobPhase::stalled})
        QTest::addRow("%s", job_phase_name(phase)) << connected_state(phase, true) << under_way;

    // The link lost mid-line: the window stands disconnected, the line stalled.
    ControlsState lost = connected_state(JobPhase::stalled, true);
    lost.connected = lost.link_up = lost.port_open = false;
    QTest::newRow("link lost, line stalled")
        << lost
        << QStringList{task_on, "", link_first, link_first, link_first, "请连接机械臂", link_first};
    // Connected, but the arm did not take the link command.
    ControlsState no_answer = connected_state(JobPhase::upper_next, true);
    no_answer.link_up = false;
    QTest::newRow("port open, link command failed")
        << no_answer << QStringList{"", "", link_first, link_first, "", "请连接机械臂", link_first};

    ControlsState calibrating = connected_state(JobPhase::upper_next, true);
    calibrating.calibrating = true;
    QTest::newRow("calibrating")
        << calibrating
        << QStringList{
               "", "", calibrating_now, calibrating_now, calibrating_now, "", calibrating_now};
    // Stalled and calibrating: the question to go on is asked, but going on
    // would write with a limp arm.
    ControlsState stalled_calibrating = connected_state(JobPhase::stalled, true);
    stalled_calibrating.calibrating = true;
    QTest::newRow("stalled, calibrating")
        << stalled_calibrating
        << QStringList{task_on, "执行任务中稍后再试", "", calibrating_now, calibrating_now, "",
                       task_on};
    stalled_calibrating.continuing = true;
    QTest::newRow("stalled, calibrating, going on")
        << stalled_calibrating
        << QStringList{task_on,         "执行任务中稍后再试", calibrating_now,
                       calibrating_now, calibrating_now,      "",
                       task_on};
    // Inside a start's wait for the arm at zero, before the task is under way.
    ControlsState starting = connected_state(JobPhase::upper_next, true);
    starting.job_control_busy = true;
    QTest::newRow("inside a start")
        << starting << QStringList{"", "", "", "", task_on, "", task_on};
    // No couplet yet: start names the missing couplet before the calibration.
    calibrating.couplet_chosen = false;
    calibrating.phase = JobPhase::no_couplet;
    QTest::newRow("calibrating, no couplet")
        << calibrating
        << QStringList{
               "", "", "请先选择对联", calibrating_now, calibrating_now, "", calibrating_now};
}

void TestRefusalLook::refusals() {
    QFETCH(ControlsState, state);
    QFETCH(QStringList, answers);
    QStringList got;
    for (const RefusableControl control : controls)
        got << press_refusal(control, state);
    QCOMPARE(got, answers);
}

// No arm: the window is not connected, then a task is put under way by its state.
void TestRefusalLook::window_greys_refused_controls_that_still_answer() {
    arm_state().reset();
    MessageRecorder messages;
    MainWindow window;
    window.update_check_timer().stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton* start = window.form().pushButton_17;
    QPushButton* couplet = window.form().couplet_button(2);

    // Not connected: start is refused, and says so.
    QTRY_VERIFY(start->property(refused_property).toBool());
    QCOMPARE(start->toolTip(), link_first);
    QCOMPARE(start->isEnabled(), true);
    QVERIFY2(blue_share(start) < 0.01, qPrintable(QString::number(blue_share(start))));
    QVERIFY(!couplet->property(refused_property).toBool());
    start->click();
    QCOMPARE(messages.texts(), QStringList{link_first});

    // A task under way: every couplet button is refused and still answers.
    put_task_under_way(window.job_state());
    QTRY_VERIFY(couplet->property(refused_property).toBool());
    QCOMPARE(couplet->toolTip(), task_on);
    couplet->click();
    QCOMPARE(messages.texts(), (QStringList{link_first, task_on}));
    QCOMPARE(arm_state().chose_couplet(), std::vector<int>{});

    // The link up and a couplet chosen: start is taken, in its own look and tooltip.
    window.job_state().reset();
    arm_state().ping_flag = true;
    QVERIFY(window.couplets().get_couplet(couplet_table()[0].glyph_ids));
    QTRY_VERIFY(!start->property(refused_property).toBool());
    QCOMPARE(start->toolTip(), QStringLiteral("完成上联后再次点击开始写下联"));
    QVERIFY(!couplet->property(refused_property).toBool());
    QCOMPARE(couplet->toolTip(), QString());
    QVERIFY2(blue_share(start) > 0.2, qPrintable(QString::number(blue_share(start))));
    arm_state().reset();
}

// The arm's core in memory, hanging up after two seconds: connected, start
// wants a couplet and the jog buttons are taken; the link lost, both want it.
void TestRefusalLook::look_follows_connect_and_lost_link() {
    arm_state().reset();
    MessageRecorder messages;
    MainWindow window;
    window.update_check_timer().stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MemoryArm sim({"--hangup-after", "2"});
    QVERIFY(sim.started());
    QPushButton* start = window.form().pushButton_17;
    QPushButton* jog = window.teach().jog_controls()->button(0, +1);
    QTRY_COMPARE(jog->toolTip(), link_first);
    window.form().comboBox->clear();
    window.form().comboBox->addItem(sim.device());
    window.form().pushButton_16->click();
    QTRY_COMPARE(start->toolTip(), QStringLiteral("请先选择对联"));
    QVERIFY(!jog->property(refused_property).toBool());
    QCOMPARE(jog->toolTip(), QStringLiteral("沿X轴正向移动所选距离"));

    QVERIFY(messages.wait_for(1, 10000));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("与机械臂连接中断")});
    QTRY_COMPARE(start->toolTip(), link_first);
    QVERIFY(jog->property(refused_property).toBool());
    QCOMPARE(jog->toolTip(), link_first);
    arm_state().reset();
}

QTEST_MAIN(TestRefusalLook)
#include "test_refusal_look.moc"
