// The receiver against a pty peer and the arm simulator: frames reach the
// machine state, and silence, a hang-up or a disconnect end it as they should.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "frames.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/tx_packet.h"
#include "tests/support/armsim_process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pty_peer.h"
#include "tests/support/waiting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace test_frames;

class TestDataReceive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void silence_loses_the_link();
    void short_frame_dropped_then_next_handled();
    void random_bytes_then_a_good_frame();
    void cut_frame_keeps_the_frame_waiting_behind_it();
    void keeps_state_current_from_the_simulator();
    void garbage_between_frames_is_skipped();
    void hang_up_loses_the_link();
    void simulator_falling_silent_loses_the_link();
    void disconnect_gives_no_message();

private:
    // Opens the port at `device`, publishes it and starts the receiver.
    void start(const QString& device);

    std::shared_ptr<SerialPort> port;
    std::unique_ptr<DataReceive> receiver;
    std::unique_ptr<MessageRecorder> messages;
    std::atomic<int> lost{0};          // error_sig, counted on the receiver's thread
    std::atomic<int> loss{-1};         // the latest error_sig's LinkLoss
    std::atomic<long long> lost_at{0}; // when, by the wait clock (ms)
};

namespace {

// The receivers started while this lives measure the silence by the wait clock,
// which is reset at the end.
struct SilenceByWaitClock {
    SilenceByWaitClock() { DataReceive::measure_silence_by_wait_clock(true); }
    ~SilenceByWaitClock() { DataReceive::measure_silence_by_wait_clock(false); }
    const wait_clock::ResetOnExit reset_clock;
};

} // namespace

void TestDataReceive::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestDataReceive::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    receiver = std::make_unique<DataReceive>(arm_state());
    lost = 0;
    connect(receiver.get(), &DataReceive::error_sig, [this](int why) {
        loss = why;
        lost_at = wait_clock::now().count();
        ++lost;
    });
}

void TestDataReceive::cleanup() {
    // Served events let a message the receiver raised just now be answered.
    receiver->flag_change();
    QVERIFY(wait_until([&] { return receiver->isFinished() || !receiver->isRunning(); }, 5000));
    receiver.reset();
    messages.reset();
    port.reset();
    arm_state().reset();
}

void TestDataReceive::start(const QString& device) {
    port = std::make_shared<SerialPort>();
    port->open(device);
    port->discard_input();
    arm_state().set_sers(port);
    receiver->start_receiving();
}

void TestDataReceive::silence_loses_the_link() {
    using namespace std::chrono_literals;
    const SilenceByWaitClock by_wait_clock;
    PtyPeer peer;
    QElapsedTimer real;
    real.start();
    const std::chrono::milliseconds started = wait_clock::now();
    start(peer.device());
    // The silence runs from the last byte: one report, then nothing.
    peer.write(status_report(0, -247, 144));
    QVERIFY(wait_until([] { return arm_state().status_reports > 0; }, 5000));
    // Moved on to just under the limit: the link is lost once the clock passes
    // it, not before, and before the limit has passed by any other clock.
    wait_clock::advance(std::max(0ms, started + 1900ms - wait_clock::now()));
    QVERIFY(wait_until([&] { return lost == 1; }, 10000));
    QVERIFY2(real.elapsed() < DataReceive::silence_limit_ms,
             qPrintable(QString::number(real.elapsed())));
    const qint64 after = lost_at - started.count();
    QVERIFY2(after >= 2000 && after < 4000, qPrintable(QString::number(after)));
    QCOMPARE(loss.load(), int(LinkLoss::silence));
    QCOMPARE(messages->texts(), QStringList());
    QVERIFY(!port->is_open());
    QVERIFY(receiver->stop_request());
    QVERIFY(receiver->wait(2000));
}

void TestDataReceive::short_frame_dropped_then_next_handled() {
    PtyPeer peer;
    start(peer.device());
    std::vector<int> body(16, 0);
    body[0] = 10;
    body[1] = 80;
    peer.write(frame(body) + version_reply(300));
    QVERIFY(wait_until([] { return arm_state().vcode == 300; }, 2000));
    QFile log("test.log");
    log.open(QIODevice::ReadOnly);
    QVERIFY(log.readAll().contains("status report of 20 bytes is too short"));
    QCOMPARE(arm_state().reported_z(), QStringLiteral("85.30"));
}

void TestDataReceive::random_bytes_then_a_good_frame() {
    PtyPeer peer;
    start(peer.device());
    QRandomGenerator random(7);
    // The receiver reads 3 bytes a pass while no frame is open: keep it short.
    QByteArray noise(4 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = static_cast<char>(random.bounded(256));
    peer.write(noise);
    // Bytes without a header, then enough good reports to resynchronise.
    peer.write(QByteArray(600, '\x01'));
    for (int i = 0; i < 5; ++i)
        peer.write(status_report(1.5, -240, 100));
    QVERIFY(wait_until([] { return arm_state().reported_z() == "100.00"; }, 10000));
    QVERIFY(!receiver->stop_request());
}

// A byte lost on the line while the next frame is already waiting: the read
// that completes the cut frame takes the next frame's bytes with it.
void TestDataReceive::cut_frame_keeps_the_frame_waiting_behind_it() {
    PtyPeer peer;
    start(peer.device());
    const QByteArray report = status_report(1.5, -240, 100);
    for (int lost = 0; lost < report.size(); ++lost) {
        const int code = 1000 + lost;
        peer.write(report.left(lost) + report.mid(lost + 1) + version_reply(code));
        QVERIFY2(wait_until([&] { return arm_state().vcode == code; }, 2000),
                 qPrintable(QStringLiteral("byte %1 lost").arg(lost)));
    }
    QVERIFY(!receiver->stop_request());
}

void TestDataReceive::keeps_state_current_from_the_simulator() {
    const SilenceByWaitClock by_wait_clock;
    ArmsimProcess sim({"--version-code", "301"});
    QVERIFY(sim.started());
    start(sim.device());
    TxPacket(version_query_packet());
    QVERIFY(wait_until([] { return arm_state().vcode == 301; }, 3000));
    QVERIFY(wait_until([] { return arm_state().reported_z() == "144.00"; }, 3000));
    QCOMPARE(arm_state().reported_position(), (QStringList{"0.00", "-247.00", "144.00"}));
    // Longer than the silence limit by the wait clock, a report after each
    // step of it: reports keep the link.
    for (int step = 0; step < 25; ++step) {
        const int reports = arm_state().status_reports;
        wait_clock::advance(std::chrono::milliseconds(100));
        QVERIFY(wait_until([&] { return arm_state().status_reports > reports; }, 3000));
    }
    QVERIFY(!receiver->stop_request());
    QVERIFY(messages->texts().isEmpty());
}

void TestDataReceive::garbage_between_frames_is_skipped() {
    ArmsimProcess sim({"--garbage", "--version-code", "77"});
    QVERIFY(sim.started());
    start(sim.device());
    TxPacket(version_query_packet());
    QVERIFY(wait_until([] { return arm_state().vcode == 77; }, 3000));
    QVERIFY(wait_until([] { return arm_state().reported_z() == "144.00"; }, 3000));
    QVERIFY(messages->texts().isEmpty());
}

void TestDataReceive::hang_up_loses_the_link() {
    ArmsimProcess sim({"--hangup-after", "1"});
    QVERIFY(sim.started());
    start(sim.device());
    QVERIFY(wait_until([&] { return lost == 1; }, 5000));
    QCOMPARE(loss.load(), int(LinkLoss::port_failure));
    QCOMPARE(messages->texts(), QStringList());
    QVERIFY(!port->is_open());
}

void TestDataReceive::simulator_falling_silent_loses_the_link() {
    ArmsimProcess sim({"--silent-after", "1"});
    QVERIFY(sim.started());
    start(sim.device());
    QVERIFY(wait_until([&] { return lost == 1; }, 6000));
    QCOMPARE(loss.load(), int(LinkLoss::silence));
    QCOMPARE(messages->texts(), QStringList());
}

void TestDataReceive::disconnect_gives_no_message() {
    ArmsimProcess sim;
    QVERIFY(sim.started());
    for (int round = 0; round < 5; ++round) {
        start(sim.device());
        QTest::qWait(100 + 37 * round);
        // The stop request goes first, then the port closes under the loop.
        receiver->flag_change();
        {
            QMutexLocker lock(&serial_write_lock());
            port->close();
        }
        QVERIFY(receiver->wait(2000));
    }
    QTest::qWait(100);
    QVERIFY(messages->texts().isEmpty());
    QCOMPARE(lost.load(), 0);
}

QTEST_GUILESS_MAIN(TestDataReceive)
#include "test_data_receive.moc"
