// The arm in memory answers as the armsim program does: the same steps of the
// link, run against the program on a pty and against the arm in memory, end
// in the same reports and put the same frames on the wire. Held, the arm in
// memory stays in its step; advanced, it finishes the step at once.
#include "base/logging.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/data_receive.h"
#include "link/motion_waits.h"
#include "link/serial_port.h"
#include "tests/support/armsim_process.h"
#include "tests/support/memory_arm.h"
#include "tests/support/waiting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <future>

namespace {

const QStringList options{"--speed", "400", "--rate", "100", "--table-time", "0.2"};

// Lets a held arm go when a failed check leaves the test early, so that a
// wait still running on a worker can end.
struct ReleaseOnExit {
    MemoryArm& arm;
    ~ReleaseOnExit() { arm.release(); }
};

bool reported_near(double x, double y, double z) {
    const QStringList xyz = arm_state().reported_position();
    return std::abs(xyz[0].toDouble() - x) <= 2 && std::abs(xyz[1].toDouble() - y) <= 2 &&
           std::abs(xyz[2].toDouble() - z) <= 2;
}

// A port on the arm and a receiver on it, published as the link's.
class Link {
public:
    explicit Link(const QString& device) {
        port = open_serial_port(device);
        arm_state().set_sers(port);
        arm_state().ping_flag = true;
        receiver = std::make_unique<DataReceive>(arm_state());
        receiver->start_receiving();
    }
    ~Link() {
        receiver->flag_change();
        receiver->wait();
        port->close();
    }
    std::shared_ptr<SerialPort> port;
    std::unique_ptr<DataReceive> receiver;
};

// Runs a wait on a worker thread, as the writing job does, while this thread
// serves the receiver's messages.
bool on_worker(const std::function<bool()>& wait) {
    std::future<bool> result = std::async(std::launch::async, wait);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return result.get();
}

// The steps; the reported positions after each, and the frames the arm received.
template <typename Arm> QStringList run_steps(Arm& arm, QStringList* frames) {
    QStringList positions;
    Link link(arm.device());
    const auto position = [&] { positions << arm_state().reported_position().join(' '); };
    if (!wait_until([] { return reported_near(0, -247, 144); }, 3000))
        return {"no first report"};
    position();
    const auto stops = [&] {
        WaitStops s;
        s.link_lost = &link.receiver->stop_request();
        return s;
    };
    if (!on_worker([&] { return linear_movement(40, -220, 120, stops()); }))
        return {"no arrival"};
    position();
    if (!on_worker([&] { return relative_movement(0, -25, 11, stops()); }))
        return {"no relative arrival"};
    position();
    if (!on_worker([&] {
            return set_sliding_table_position(450.0).sent() &&
                   wait_sliding_table_in_position(stops()) == WaitEnd::done;
        }))
        return {"table not in position"};
    if (!on_worker([&] { return move_zero_and_wait(stops()) == WaitEnd::done; }))
        return {"no zero"};
    position();
    *frames = arm.frame_hex();
    return positions;
}

// The frames without the sliding-table queries, whose count follows the clock.
QStringList without_queries(QStringList frames) {
    frames.removeAll(QStringLiteral("BB BB 04 BE 02 88 07 B1"));
    return frames;
}

} // namespace

class TestMemoryArm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { arm_state().reset(); }
    void cleanup() { arm_state().reset(); }
    void answers_as_the_program_does();
    void held_arm_stays_in_its_step_until_released();
    void advanced_arm_finishes_its_step_at_once();
    void hold_when_a_frame_arrives();
};

void TestMemoryArm::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestMemoryArm::answers_as_the_program_does() {
    QStringList program_frames, memory_frames;
    QStringList program_positions;
    {
        ArmsimProcess program(options);
        QVERIFY(program.started());
        program_positions = run_steps(program, &program_frames);
    }
    arm_state().reset();
    MemoryArm memory(options);
    QVERIFY(memory.started());
    const QStringList memory_positions = run_steps(memory, &memory_frames);
    QCOMPARE(memory_positions.size(), 4);
    QCOMPARE(program_positions.size(), 4);
    // Each arrival is taken on the first report near the target; where exactly
    // follows the reports' timing.
    for (int i = 0; i < 4; ++i) {
        const QStringList m = memory_positions[i].split(' ');
        const QStringList p = program_positions[i].split(' ');
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY2(std::abs(m[axis].toDouble() - p[axis].toDouble()) <= 2,
                     qPrintable(memory_positions[i] + " / " + program_positions[i]));
    }
    QCOMPARE(without_queries(memory_frames), without_queries(program_frames));
}

void TestMemoryArm::held_arm_stays_in_its_step_until_released() {
    MemoryArm arm({"--speed", "400", "--rate", "100"});
    Link link(arm.device());
    QVERIFY(wait_until([] { return reported_near(0, -247, 144); }, 3000));
    arm.hold();
    std::future<bool> arrived =
        std::async(std::launch::async, [] { return linear_movement(40, -220, 120); });
    ReleaseOnExit release{arm};
    QVERIFY(!wait_until([&] { return reported_near(40, -220, 120); }, 500));
    QVERIFY(reported_near(0, -247, 144)); // the reports go on, from where it stood
    arm.release();
    QVERIFY(wait_until([&] { return reported_near(40, -220, 120); }, 2000));
    QVERIFY(arrived.get());
}

void TestMemoryArm::advanced_arm_finishes_its_step_at_once() {
    // 130 units at 1 a second, finished by moving the arm's clock on.
    MemoryArm arm({"--speed", "1", "--rate", "100"});
    Link link(arm.device());
    QVERIFY(wait_until([] { return reported_near(0, -247, 144); }, 3000));
    std::future<bool> arrived =
        std::async(std::launch::async, [] { return linear_movement(0, -117, 144); });
    // The movement is the only frame the arm receives.
    QVERIFY(wait_until([&] { return !arm.frame_hex().isEmpty(); }, 2000));
    QTest::qWait(200);
    QCOMPARE(arrived.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    QElapsedTimer clock;
    clock.start();
    arm.advance(200);
    QVERIFY(arrived.get());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestMemoryArm::hold_when_a_frame_arrives() {
    MemoryArm arm({"--speed", "400", "--rate", "100", "--table-time", "0.1"});
    Link link(arm.device());
    QVERIFY(wait_until([] { return reported_near(0, -247, 144); }, 3000));
    const QString to_zero = QStringLiteral("BB BB 05 BE 03 88 04 01 B2");
    arm.hold_when([&](const QString& hex) { return hex == to_zero; });
    QVERIFY(!arm.held());
    std::future<bool> at_zero = std::async(std::launch::async, [] {
        return sliding_table_move_to_zero().sent() && wait_sliding_table_zero() == WaitEnd::done;
    });
    ReleaseOnExit release{arm};
    QVERIFY(wait_until([&] { return arm.held(); }, 2000));
    QVERIFY(arm.frame_hex().contains(to_zero));
    QTest::qWait(300); // three times the table's time, and it has not moved
    QCOMPARE(at_zero.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    arm.release();
    QVERIFY(at_zero.get());
}

QTEST_GUILESS_MAIN(TestMemoryArm)
#include "test_memory_arm.moc"
