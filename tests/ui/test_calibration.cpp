// The calibration workflow against the arm simulator: the refusals, the two
// confirmations, the worker's run with its result in the owner-less message
// box, the phases on the wire and their timing, and the worker's end.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "link/arm_state.h"
#include "link/link_commands.h"
#include "link/tx_packet.h"
#include "tests/link/sim_link.h"
#include "tests/support/armsim_process.h"
#include "tests/support/message_recorder.h"
#include "tests/ui/job_phases.h"
#include "ui/calibration.h"
#include "ui/main_window.h"
#include "ui/system_message.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QString phase_1 = "BB BB 03 7D 03 01 7F";
const QString phase_2 = "BB BB 03 7D 03 02 7E";
const QString phase_3 = "BB BB 03 7D 03 03 7D";

// Stands in for the system message box: records what the worker shows and
// leaves it open until the test closes it.
class BoxRecorder {
public:
    BoxRecorder() {
        set_system_message_shower([this](const std::shared_ptr<SystemMessage>& message) {
            QMutexLocker lock(&mutex);
            shown.push_back(message);
        });
    }
    ~BoxRecorder() {
        set_system_message_shower({});
        for (const auto& message : boxes())
            message->close();
    }
    std::vector<std::shared_ptr<SystemMessage>> boxes() const {
        QMutexLocker lock(&mutex);
        return shown;
    }

private:
    mutable QMutex mutex;
    std::vector<std::shared_ptr<SystemMessage>> shown;
};

// The time, in the simulator's clock, at which a frame first arrived; -1 if never.
double arrival_of(const ArmsimProcess& sim, const QString& hex) {
    for (const LoggedFrame& frame : sim.frames()) {
        if (frame.hex == hex)
            return frame.seconds;
    }
    return -1;
}

// The calibration frames received, in order.
QStringList phases(const ArmsimProcess& sim) {
    QStringList found;
    for (const QString& hex : sim.frame_hex()) {
        if (hex.startsWith("BB BB 03 7D 03"))
            found << hex;
    }
    return found;
}

} // namespace

class TestCalibration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void cancel_in_the_first_dialog_sends_nothing();
    void cancel_in_calibrat_sends_phase_1_then_3();
    void result_shown_then_phase_3_data();
    void result_shown_then_phase_3();
    void no_answer_shows_nothing_and_ends_after_5_s();
    void reply_during_phase_1_does_not_count();
    void window_ends_a_run_still_waiting();
    void own_message_window_blocks_only_the_worker();

private:
    // Starts the simulator, builds the window and connects it.
    void connect_window(const QStringList& options);
    Calibration* wait_for_worker_end(int timeout_ms);

    std::unique_ptr<ArmsimProcess> sim;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<BoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void TestCalibration::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestCalibration::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    boxes = std::make_unique<BoxRecorder>();
}

void TestCalibration::cleanup() {
    window.reset();
    boxes.reset();
    sim.reset();
    messages.reset();
    arm_state().reset();
}

void TestCalibration::connect_window(const QStringList& options) {
    sim = std::make_unique<ArmsimProcess>(options);
    QVERIFY(sim->started());
    window = std::make_unique<MainWindow>();
    const QString device = sim->device();
    window->connection().list_ports = [device] { return QStringList{device}; };
    window->connection().refresh();
    window->form().pushButton_16->click();
    QVERIFY(arm_state().ping_flag);
    QVERIFY(sim->wait_for_frame("BB BB 02 02 02 FC", 3000));
    // The connect's version reply is in too, so none is still on its way when
    // a test starts: a slow receiver may hand it over only later.
    QVERIFY(wait_until([] { return arm_state().vcode != ArmState::no_vcode; }, 3000));
}

Calibration* TestCalibration::wait_for_worker_end(int timeout_ms) {
    Calibration* worker = window->calibration().worker();
    if (!worker)
        return nullptr;
    wait_until([&] { return worker->isFinished(); }, timeout_ms);
    return worker;
}

void TestCalibration::refused_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("hint");
    QTest::newRow("never connected") << "never connected" << QStringLiteral("请先连接机械臂");
    QTest::newRow("after a disconnect") << "disconnected" << QStringLiteral("请先连接机械臂");
    QTest::newRow("while a couplet is written") << "task" << QStringLiteral("正在执行任务中");
}

void TestCalibration::refused() {
    QFETCH(QString, situation);
    QFETCH(QString, hint);
    connect_window({});
    if (situation == "never connected") {
        window.reset();
        arm_state().reset();
        window = std::make_unique<MainWindow>();
        window->connection().list_ports = [] { return QStringList{"none"}; };
    } else if (situation == "disconnected") {
        window->form().pushButton_16->click();
        // The disconnect's own frames are logged before the step is watched.
        QVERIFY(sim->wait_for_frame("BB BB 03 00 01 02 FD", 3000));
    } else {
        put_task_under_way(window->job_state());
    }
    const int before = messages->texts().size();
    messages->queue_answers({1, 1});
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_21->click(); }), QStringList{});
    QCOMPARE(messages->texts().mid(before), QStringList{hint});
    QVERIFY(!window->calibration().worker());
    window->job_state().reset();
}

void TestCalibration::cancel_in_the_first_dialog_sends_nothing() {
    connect_window({});
    messages->queue_answers({0});
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_21->click(); }), QStringList{});
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("校准机械臂将失去刚度")});
    QVERIFY(!window->calibration().worker());
}

void TestCalibration::cancel_in_calibrat_sends_phase_1_then_3() {
    connect_window({});
    messages->queue_answers({1, 0});
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_21->click(); }),
             (QStringList{phase_1, phase_3}));
    const std::vector<MessageRecorder::Message> shown = messages->messages();
    QCOMPARE(shown.size(), size_t(2));
    QVERIFY(shown[0].kind == MessageKind::question);
    QVERIFY(shown[1].kind == MessageKind::calibration);
    QVERIFY(!window->calibration().worker());
    QCOMPARE(arm_state().calibration_ctr.load(), 1);
}

void TestCalibration::result_shown_then_phase_3_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << "success" << QStringLiteral("校准成功，请上刚度");
    QTest::newRow("failure 7") << "fail:7" << QStringLiteral("校准失败");
}

void TestCalibration::result_shown_then_phase_3() {
    QFETCH(QString, mode);
    QFETCH(QString, text);
    connect_window({"--calibration", mode, "--calibration-delay", "0.1"});
    messages->queue_answers({1, 1});
    window->form().pushButton_21->click();
    QVERIFY(window->calibration().worker());
    QVERIFY(wait_until([&] { return !boxes->boxes().empty(); }, 3000));
    const std::shared_ptr<SystemMessage> box = boxes->boxes().front();
    QCOMPARE(box->text(), text);
    QCOMPARE(box->caption(), QStringLiteral("提醒"));

    // While the box is open the window stays usable, a second calibration is
    // refused, and phase 3 has not gone out.
    QTest::qWait(800);
    window->form().lineEdit->setText("1");
    window->form().pushButton_13->click();
    QCOMPARE(window->form().lineEdit->text(), arm_state().reported_z());
    const int before = messages->texts().size();
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_21->click(); }), QStringList{});
    QCOMPARE(messages->texts().mid(before), QStringList{QStringLiteral("正在校准中")});
    // Nor does the limp arm write or go home: start and end are refused alike.
    window->form().pushButton->click();
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_17->click(); }), QStringList{});
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_19->click(); }), QStringList{});
    QCOMPARE(messages->texts().mid(before),
             (QStringList{"正在校准中", "正在校准中", "正在校准中"}));
    QCOMPARE(window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(!window->job_state().task_in_progress());
    QCOMPARE(phases(*sim), (QStringList{phase_1, phase_2}));

    box->close();
    QVERIFY(sim->wait_for_frame(phase_3, 2000));
    QCOMPARE(phases(*sim), (QStringList{phase_1, phase_2, phase_3}));
    QVERIFY(wait_for_worker_end(2000)->isFinished());
    QCOMPARE(boxes->boxes().size(), size_t(1));
    QCOMPARE(arm_state().calibration_ctr.load(), 2);
}

void TestCalibration::no_answer_shows_nothing_and_ends_after_5_s() {
    connect_window({"--calibration", "none"});
    messages->queue_answers({1, 1});
    window->form().pushButton_21->click();
    // Once phase 2 is out, the wait clock moves on by most of the 5 s; the
    // simulator's clock tells the rest.
    const wait_clock::ResetOnExit reset_clock;
    QVERIFY(sim->wait_for_frame(phase_2, 2000));
    constexpr double moved_on = 4.0;
    wait_clock::advance(std::chrono::milliseconds(static_cast<int>(moved_on * 1000)));
    QVERIFY(sim->wait_for_frame(phase_3, 8000));
    const double waited = arrival_of(*sim, phase_3) - arrival_of(*sim, phase_2) + moved_on;
    QVERIFY2(waited >= 4.8 && waited <= 5.6, qPrintable(QString::number(waited)));
    QVERIFY(wait_for_worker_end(2000)->isFinished());
    QVERIFY(boxes->boxes().empty());
    QCOMPARE(messages->texts().size(), 2); // the two confirmations only
    QCOMPARE(arm_state().calibration_state.load(), -1);
}

void TestCalibration::reply_during_phase_1_does_not_count() {
    // The arm answers the entry with 7 at once; the run itself succeeds.
    connect_window({"--phase1-reply", "7", "--calibration", "success"});
    // As after an earlier run: the phase stays 2 until the next confirmation.
    arm_state().calibration_ctr = 2;
    arm_state().calibration_state = 0;
    int state_in_calibrat = -100;
    bool answer_in = false;
    messages->while_open = [&](const QString& text) {
        if (!text.isEmpty())
            return; // the first question
        // Phase 1 is out. The arm answers frames in turn, so once the reply to
        // a version query sent now is in, so is the answer to phase 1. The
        // connect's own version reply was in before (connect_window), so no
        // older reply can stand in for this one.
        arm_state().vcode = ArmState::no_vcode;
        TxPacket(version_query_packet());
        answer_in = wait_until([] { return arm_state().vcode != ArmState::no_vcode; }, 3000);
        state_in_calibrat = arm_state().calibration_state;
    };
    messages->queue_answers({1, 1});
    window->form().pushButton_21->click();
    QVERIFY(sim->wait_for_frame(phase_1, 1000));
    QVERIFY(answer_in);
    QCOMPARE(state_in_calibrat, 0);
    QVERIFY(wait_until([&] { return !boxes->boxes().empty(); }, 3000));
    QCOMPARE(boxes->boxes().front()->text(), QStringLiteral("校准成功，请上刚度"));
}

void TestCalibration::window_ends_a_run_still_waiting() {
    connect_window({"--calibration", "success", "--calibration-delay", "0.2"});
    messages->queue_answers({1, 1});
    window->form().pushButton_21->click();
    QVERIFY(wait_until([&] { return !boxes->boxes().empty(); }, 3000));
    const std::shared_ptr<SystemMessage> box = boxes->boxes().front();
    QElapsedTimer clock;
    clock.start();
    window.reset(); // cancels the run and waits until it has ended
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(box->is_closed());
    // The run still leaves calibration on its way out.
    QVERIFY(sim->wait_for_frame(phase_3, 2000));
}

void TestCalibration::own_message_window_blocks_only_the_worker() {
    boxes.reset(); // the platform's own window, not the recorder
    connect_window({"--calibration", "fail:3", "--calibration-delay", "0.2"});
    messages->queue_answers({1, 1});
    window->form().pushButton_21->click();
    QMessageBox* box = nullptr;
    QVERIFY(wait_until(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* candidate = qobject_cast<QMessageBox*>(w);
                if (candidate && candidate->isVisible())
                    box = candidate;
            }
            return box != nullptr;
        },
        3000));
    QCOMPARE(box->text(), QStringLiteral("校准失败"));
    QCOMPARE(box->windowTitle(), QStringLiteral("提醒"));
    QVERIFY(!box->parentWidget());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QTest::qWait(300);
    QCOMPARE(phases(*sim), (QStringList{phase_1, phase_2}));
    box->button(QMessageBox::Ok)->click();
    QVERIFY(sim->wait_for_frame(phase_3, 2000));
    QVERIFY(wait_for_worker_end(2000)->isFinished());
}

QTEST_MAIN(TestCalibration)
#include "test_calibration.moc"
