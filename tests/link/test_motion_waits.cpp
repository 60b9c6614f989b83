// The motion waits against the arm simulator's core in memory: arrival of
// absolute and relative point movements, the 10 s bound and a late arrival,
// the return to zero, the sliding-table queries, and every wait ending on
// cancellation, a lost link or the caller's bound with its flags lowered.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "frames.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/motion_waits.h"
#include "sim_link.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pty_peer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <future>
#include <thread>

using Wait = std::function<bool(const WaitStops&)>;
// A wait that says why it ended.
using Ending = std::function<WaitEnd(const WaitStops&)>;
using Step = std::function<void()>;
Q_DECLARE_METATYPE(Wait)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Step)

namespace {

std::array<double, 3> reported_position() {
    const QStringList xyz = arm_state().reported_position();
    return {xyz[0].toDouble(), xyz[1].toDouble(), xyz[2].toDouble()};
}

bool reported_near(double x, double y, double z) {
    const auto p = reported_position();
    return std::abs(p[0] - x) <= 2 && std::abs(p[1] - y) <= 2 && std::abs(p[2] - z) <= 2;
}

// A wait that ended leaves no record and no flag behind.
void verify_flags_lowered() {
    ArmState& s = arm_state();
    QVERIFY(!s.sliding_table_flag);
    QCOMPARE(s.wait_count(), 0);
}

// Runs a wait on a worker thread, as the writing job does, while this thread
// keeps serving the receiver's messages. `during` runs here meanwhile.
bool on_worker(const std::function<bool()>& wait, qint64* elapsed_ms,
               const std::function<void()>& during = {}) {
    QElapsedTimer clock;
    clock.start();
    std::future<bool> result = std::async(std::launch::async, wait);
    if (during)
        during();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    if (elapsed_ms)
        *elapsed_ms = clock.elapsed();
    return result.get();
}

} // namespace

class TestMotionWaits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void point_movements_arrive_data();
    void point_movements_arrive();
    void no_arrival_gives_up_and_a_late_one_is_not_taken_data();
    void no_arrival_gives_up_and_a_late_one_is_not_taken();
    void sliding_table_waits_query_until_the_report_data();
    void sliding_table_waits_query_until_the_report();
    void every_wait_ends_on_its_stop_data();
    void every_wait_ends_on_its_stop();
    void zero_wait_ends_at_the_callers_bound();
    void out_of_bounds_stops_the_arm_and_ends_the_wait();
    void relative_start_is_where_the_arm_stood_before_the_command_data();
    void relative_start_is_where_the_arm_stood_before_the_command();

private:
    // Starts the simulator with `options`, opens the link and waits for a report.
    void connect_sim(const QStringList& options);
    WaitStops stops() const;
    // Moves the arm to x, y, z and waits for the arrival, the travel taken at once.
    bool moved_at_once(double x, double y, double z);

    std::unique_ptr<MemoryLink> link;
    std::unique_ptr<MessageRecorder> messages;
};

void TestMotionWaits::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestMotionWaits::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
}

void TestMotionWaits::cleanup() {
    link.reset();
    messages.reset();
    arm_state().reset();
}

void TestMotionWaits::connect_sim(const QStringList& options) {
    link = std::make_unique<MemoryLink>(options);
    QVERIFY(link->started());
    link->open(true);
    // The first status report replaces the initial ink-stone texts.
    QVERIFY(wait_until([] { return reported_near(0, -247, 144); }, 3000));
}

bool TestMotionWaits::moved_at_once(double x, double y, double z) {
    link->sim.hold_when([](const QString& hex) { return hex.startsWith("BB BB 1B 44 04"); });
    std::future<bool> arrived =
        std::async(std::launch::async, [x, y, z] { return linear_movement(x, y, z); });
    if (!wait_until([&] { return link->sim.held(); }, 3000))
        return false;
    // The arm takes up a command after its next report; the travel goes after that.
    const int reports = arm_state().status_reports.load();
    if (!wait_until([&] { return arm_state().status_reports.load() >= reports + 2; }, 3000))
        return false;
    link->sim.advance(60);
    link->sim.release();
    while (arrived.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return arrived.get() && reported_near(x, y, z);
}

WaitStops TestMotionWaits::stops() const {
    WaitStops stops;
    stops.link_lost = &link->receiver->stop_request();
    return stops;
}

void TestMotionWaits::point_movements_arrive_data() {
    QTest::addColumn<Step>("setup");
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<QVector<double>>("end");
    QTest::addColumn<int>("min_ms");
    QTest::addColumn<int>("max_ms");
    // At 50 units a second: about 54 units take about 1.1 s. Reports come 50 a
    // second, and an arrival is taken on the report itself, not at the
    // wait's next check (0.2 s or 0.1 s later).
    QTest::newRow("absolute") << Step() << Wait([](const WaitStops& s) {
        return linear_movement(40, -220, 120, s);
    }) << QVector<double>{40, -220, 120}
                              << 700 << 3000;
    QTest::newRow("absolute to taught texts") << Step() << Wait([](const WaitStops& s) {
        return linear_movement(QStringLiteral("40.00"), QStringLiteral("-220.00"),
                               QStringLiteral("120.00"), s);
    }) << QVector<double>{40, -220, 120} << 700
                                              << 3000;
    // Measured from the position captured after sending, not from zero.
    QTest::newRow("relative from the captured start")
        << Step([this] { QVERIFY(moved_at_once(10, -200, 80)); })
        << Wait([](const WaitStops& s) { return relative_movement(0, -25, 11, s); })
        << QVector<double>{10, -225, 91} << 300 << 3000;
    QTest::newRow("relative 0, 0, 0 arrives on the capture report")
        << Step() << Wait([](const WaitStops& s) { return relative_movement(0, 0, 0, s); })
        << QVector<double>{0, -247, 144} << 0 << 120;
    QTest::newRow("zero while at zero")
        << Step() << Wait([](const WaitStops& s) { return move_zero_and_wait(s) == WaitEnd::done; })
        << QVector<double>{0, -247, 144} << 0 << 80;
    QTest::newRow("zero from away")
        << Step([this] { QVERIFY(moved_at_once(40, -220, 120)); })
        << Wait([](const WaitStops& s) { return move_zero_and_wait(s) == WaitEnd::done; })
        << QVector<double>{0, -247, 144} << 700 << 3000;
}

void TestMotionWaits::point_movements_arrive() {
    QFETCH(Step, setup);
    QFETCH(Wait, wait);
    QFETCH(QVector<double>, end);
    QFETCH(int, min_ms);
    QFETCH(int, max_ms);
    connect_sim({"--speed", "50"});
    if (setup)
        setup();
    const WaitStops s = stops();
    qint64 elapsed = 0;
    QVERIFY(on_worker([&] { return wait(s); }, &elapsed));
    QVERIFY2(elapsed >= min_ms && elapsed <= max_ms, qPrintable(QString::number(elapsed)));
    QVERIFY(reported_near(end[0], end[1], end[2]));
    verify_flags_lowered();
}

void TestMotionWaits::no_arrival_gives_up_and_a_late_one_is_not_taken_data() {
    QTest::addColumn<bool>("after_late_arrival");
    QTest::newRow("next movement while the arm still travels") << false;
    QTest::newRow("next movement after the late arrival") << true;
}

void TestMotionWaits::no_arrival_gives_up_and_a_late_one_is_not_taken() {
    using namespace std::chrono_literals;
    QFETCH(bool, after_late_arrival);
    // 130 units at 50 a second, but the arm stands from the command on until
    // the wait has given up: it cannot arrive within the bound, however loaded
    // the machine. The bound is passed on the wait clock, not waited out.
    connect_sim({"--speed", "50"});
    link->sim.hold_when([](const QString& hex) { return hex.startsWith("BB BB 1B 44 04 03"); });
    const wait_clock::ResetOnExit reset_clock;
    const WaitStops s = stops();
    const std::chrono::milliseconds started = wait_clock::now();
    std::future<bool> arrived =
        std::async(std::launch::async, [&] { return linear_movement(0, -117, 144, s); });
    const auto ended = [&] {
        return arrived.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    };
    QVERIFY(wait_until([&] { return link->sim.held(); }, 3000));
    // 50 checks 0.2 s apart: just under them the wait goes on...
    wait_clock::advance(started + 9500ms - wait_clock::now());
    arm_state().wake_waits();
    QTest::qWait(100);
    QVERIFY(!ended());
    // ...and past them it ends, long before 50 checks could pass in real time.
    wait_clock::advance(started + 10030ms - wait_clock::now());
    arm_state().wake_waits();
    QElapsedTimer since_passed;
    since_passed.start();
    QVERIFY(wait_until(ended, 5000));
    QVERIFY2(since_passed.elapsed() < 5000, qPrintable(QString::number(since_passed.elapsed())));
    const qint64 elapsed = (wait_clock::now() - started).count();
    QVERIFY2(elapsed >= 9800 && elapsed < 15000, qPrintable(QString::number(elapsed)));
    QVERIFY(!arrived.get());
    QVERIFY(!reported_near(0, -117, 144));
    // A wait that ends by its bound says so, with where the arm was.
    QFile log("test.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(
        "absolute movement 0 -117 144 not reported done within its bound (10.0 s); the arm "
        "last reported 0 -"));
    // The arm goes on as if it had travelled the 10 s: 100 units, 30 short of the target.
    link->sim.advance(2);
    link->sim.release();
    if (after_late_arrival) {
        link->sim.advance(5); // the travel left, at once
        QVERIFY(wait_until([] { return reported_near(0, -117, 144); }, 6000));
        // The receiver has handled reports at the first target.
        const int reports = arm_state().status_reports;
        QVERIFY(wait_until([&] { return arm_state().status_reports >= reports + 5; }, 3000));
    }
    // The job goes on: the next movement, 10 further, ends only where it leads.
    qint64 next_elapsed = 0;
    QVERIFY(on_worker([&] { return linear_movement(0, -107, 144, s); }, &next_elapsed));
    QVERIFY(reported_near(0, -107, 144));
    verify_flags_lowered();
}

void TestMotionWaits::sliding_table_waits_query_until_the_report_data() {
    QTest::addColumn<Step>("command");
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<QString>("command_frame");
    QTest::addColumn<QString>("query");
    QTest::newRow("zero") << Step([] {
        (void)sliding_table_move_to_zero();
    }) << Wait([](const WaitStops& s) { return wait_sliding_table_zero(s) == WaitEnd::done; })
                          << "BB BB 05 BE 03 88 04 01 B2"
                          << "BB BB 04 BE 02 88 05 B3";
    QTest::newRow("in position") << Step([] { (void)set_sliding_table_position(450.0); })
                                 << Wait([](const WaitStops& s) {
                                        return wait_sliding_table_in_position(s) == WaitEnd::done;
                                    })
                                 << "BB BB 08 BE 03 88 06 00 01 C2 00 EE"
                                 << "BB BB 04 BE 02 88 07 B1";
}

void TestMotionWaits::sliding_table_waits_query_until_the_report() {
    QFETCH(Step, command);
    QFETCH(Wait, wait);
    QFETCH(QString, command_frame);
    QFETCH(QString, query);
    // The table answers 0 for about a second, then 1.
    connect_sim({"--table-time", "1.0"});
    const WaitStops s = stops();
    bool raised_meanwhile = false;
    qint64 elapsed = 0;
    const bool arrived = on_worker(
        [&] {
            command();
            return wait(s);
        },
        &elapsed,
        [&] {
            raised_meanwhile =
                wait_until([] { return arm_state().sliding_table_flag.load(); }, 3000);
        });
    QVERIFY(arrived);
    QVERIFY(raised_meanwhile);
    QVERIFY2(elapsed >= 800 && elapsed <= 3000, qPrintable(QString::number(elapsed)));
    verify_flags_lowered();

    const QList<LoggedFrame> frames = link->sim.frames();
    double command_at = -1;
    QList<double> queries;
    for (const LoggedFrame& f : frames) {
        if (f.hex == command_frame)
            command_at = f.seconds;
        else if (f.hex == query)
            queries << f.seconds;
    }
    QVERIFY(command_at >= 0);
    QVERIFY2(queries.size() >= 7, qPrintable(QString::number(queries.size())));
    QVERIFY(queries.first() - command_at < 0.1); // the first query goes out at once
    // One every period: the mean spacing, and no long hole (single gaps jitter with
    // the scheduler, so they are not held to the period each).
    const double period = sliding_table_period.count() / 1000.0;
    const double mean = (queries.last() - queries.first()) / (queries.size() - 1);
    QVERIFY2(mean >= 0.9 * period && mean <= 1.25 * period + 0.005,
             qPrintable(QString::number(mean)));
    for (int i = 1; i < queries.size(); ++i) {
        const double gap = queries[i] - queries[i - 1];
        QVERIFY2(gap <= 0.35, qPrintable(QString::number(gap)));
    }
    // None after the reply of 1 has ended the wait.
    QTest::qWait(300);
    int later = 0;
    for (const LoggedFrame& f : link->sim.frames())
        later += f.hex == query;
    QCOMPARE(later, queries.size());
}

void TestMotionWaits::every_wait_ends_on_its_stop_data() {
    QTest::addColumn<Step>("setup");
    QTest::addColumn<Wait>("wait");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("period_ms");
    QTest::addColumn<bool>("link_lost");
    // A point movement says only whether it arrived; the other waits say why they ended.
    struct Kind {
        const char* name;
        Step setup;
        Wait wait;
        Ending ending;
        int period;
    };
    const Kind kinds[] = {
        // The arm stands from the command on: no arrival within the test.
        {"point movement",
         [this] {
             link->sim.hold_when([](const QString& hex) { return hex.startsWith("BB BB 1B 44"); });
         },
         [](const WaitStops& s) { return linear_movement(0, -47, 144, s); }, Ending(), 200},
        // The arm stands away from zero, so zero is never reached.
        {"return to zero",
         [this] {
             QVERIFY(moved_at_once(0, -247, 124));
             link->sim.hold();
         },
         Wait(), [](const WaitStops& s) { return move_zero_and_wait(s); }, 100},
        {"sliding table zero", [] { (void)sliding_table_move_to_zero(); }, Wait(),
         [](const WaitStops& s) { return wait_sliding_table_zero(s); }, 100},
        {"sliding table in position", [] { (void)set_sliding_table_position(450.0); }, Wait(),
         [](const WaitStops& s) { return wait_sliding_table_in_position(s); }, 100},
    };
    for (const Kind& k : kinds) {
        QTest::newRow(qPrintable(QStringLiteral("%1, cancelled").arg(k.name)))
            << k.setup << k.wait << k.ending << k.period << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, link lost").arg(k.name)))
            << k.setup << k.wait << k.ending << k.period << true;
    }
}

void TestMotionWaits::every_wait_ends_on_its_stop() {
    QFETCH(Step, setup);
    QFETCH(Wait, wait);
    QFETCH(Ending, ending);
    QFETCH(int, period_ms);
    QFETCH(bool, link_lost);
    connect_sim({"--table-time", "60"});
    if (setup)
        setup();
    std::atomic<bool> cancelled{false};
    WaitStops s = stops();
    s.cancelled = &cancelled;
    QElapsedTimer since_stop;
    qint64 total = 0;
    WaitEnd end = WaitEnd::done;
    const bool arrived = on_worker(
        [&] {
            if (!ending)
                return wait(s);
            end = ending(s);
            return end == WaitEnd::done;
        },
        &total,
        [&] {
            // Well into the wait: registered, and a check or more made.
            QVERIFY(wait_until([] { return arm_state().wait_count() > 0; }, 3000));
            QTest::qWait(period_ms + 50);
            since_stop.start();
            if (link_lost)
                link->receiver->flag_change();
            else
                cancelled = true;
        });
    const qint64 after_stop = since_stop.elapsed();
    QVERIFY(!arrived);
    if (ending)
        QCOMPARE(end, link_lost ? WaitEnd::link_lost : WaitEnd::cancelled);
    // A lost link wakes the wait; a cancellation is seen at the next check.
    const qint64 bound = link_lost ? 100 : period_ms + 100;
    QVERIFY2(after_stop <= bound, qPrintable(QString::number(after_stop)));
    verify_flags_lowered();
}

void TestMotionWaits::zero_wait_ends_at_the_callers_bound() {
    using namespace std::chrono_literals;
    connect_sim({});
    QVERIFY(moved_at_once(0, -247, 124));
    link->sim.hold(); // away from zero from now on
    const wait_clock::ResetOnExit reset_clock;
    WaitStops s = stops();
    // A bound no test waits out in real time: only the wait clock can end it.
    constexpr std::chrono::milliseconds bound = 600s;
    const std::chrono::milliseconds started = wait_clock::now();
    s.deadline = WaitDeadline(bound);
    std::atomic<bool> ended{false};
    std::atomic<bool> running_under_the_bound{false};
    // The bound is passed on the wait clock: first to well under it, then past it.
    std::thread clock_mover([&] {
        wait_clock::advance(started + bound * 6 / 10 - wait_clock::now());
        std::this_thread::sleep_for(150ms);
        running_under_the_bound = !ended;
        wait_clock::advance(started + bound * 105 / 100 - wait_clock::now());
    });
    QElapsedTimer real;
    real.start();
    // On this (the GUI) thread, as the start sequence.
    const WaitEnd end = move_zero_and_wait(s);
    ended = true;
    const qint64 elapsed = (wait_clock::now() - started).count();
    clock_mover.join();
    QCOMPARE(end, WaitEnd::timed_out);
    QVERIFY(running_under_the_bound);
    QVERIFY2(elapsed >= bound.count() * 9 / 10 && elapsed <= bound.count() * 2,
             qPrintable(QString::number(elapsed)));
    QVERIFY2(real.elapsed() < bound.count() * 9 / 10, qPrintable(QString::number(real.elapsed())));
    verify_flags_lowered();
}

void TestMotionWaits::out_of_bounds_stops_the_arm_and_ends_the_wait() {
    // The receiver sends the stop itself on the first flagged report and
    // waits for nobody: the wait ends, and nothing is shown from here.
    link = std::make_unique<MemoryLink>(QStringList{"--out-of-bounds"});
    QVERIFY(link->started());
    link->open(true);
    WaitStops s = stops();
    s.halted = &arm_state().motion_halt;
    s.deadline = WaitDeadline(std::chrono::milliseconds(5000));
    // The arm starts at zero: the report that brings the flag may also bring the arrival.
    const WaitEnd end = move_zero_and_wait(s);
    QVERIFY(end == WaitEnd::cancelled || end == WaitEnd::done);
    QVERIFY(arm_state().motion_halt);
    QVERIFY(wait_until(
        [&] { return link->sim.frame_hex().contains(QStringLiteral("BB BB 03 41 03 04 B8")); },
        2000));
    QCOMPARE(messages->texts(), QStringList());
    verify_flags_lowered();
}

void TestMotionWaits::relative_start_is_where_the_arm_stood_before_the_command_data() {
    QTest::addColumn<QVector<double>>("on_the_way"); // reported once the command has come
    QTest::addColumn<QVector<double>>("offset");
    // A fast arm, or a sending thread held up after the write: the first report
    // the receiver handles after the command already shows the arm moving.
    QTest::newRow("lift of 20, 8 up already")
        << QVector<double>{10, -200, 88} << QVector<double>{0, 0, 20};
    QTest::newRow("0 -25 11, a third of the way")
        << QVector<double>{10, -208.33, 83.67} << QVector<double>{0, -25, 11};
    // An arm that reports first where it stood still serves.
    QTest::newRow("reported at the start first")
        << QVector<double>{10, -200, 80} << QVector<double>{0, -25, 20};
}

void TestMotionWaits::relative_start_is_where_the_arm_stood_before_the_command() {
    QFETCH(QVector<double>, on_the_way);
    QFETCH(QVector<double>, offset);
    // The test plays an arm that starts at once and reports only when it moves.
    PtyPeer peer;
    auto port = std::make_shared<SerialPort>();
    port->open(peer.device());
    arm_state().set_sers(port);
    arm_state().ping_flag = true;
    DataReceive receiver(arm_state());
    receiver.start_receiving();
    peer.write(test_frames::status_report(10, -200, 80));
    QVERIFY(wait_until([] { return reported_near(10, -200, 80); }, 2000));
    WaitStops s;
    s.link_lost = &receiver.stop_request();
    s.deadline = WaitDeadline(std::chrono::milliseconds(3000));
    const std::array<double, 3> by{offset[0], offset[1], offset[2]};
    std::future<bool> arrived = std::async(
        std::launch::async, [&s, by] { return relative_movement(by[0], by[1], by[2], s); });
    // The command (a 31-byte point movement) comes; the arm reports on its way, then there.
    QCOMPARE(peer.read(2000, 31).size(), 31);
    peer.write(test_frames::status_report(on_the_way[0], on_the_way[1], on_the_way[2]));
    QTest::qWait(30);
    for (int i = 0; i < 3; ++i)
        peer.write(test_frames::status_report(10 + by[0], -200 + by[1], 80 + by[2]));
    while (arrived.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    QVERIFY(arrived.get());
    verify_flags_lowered();
    receiver.flag_change();
    QVERIFY(receiver.wait(2000));
    port->close();
}

QTEST_GUILESS_MAIN(TestMotionWaits)
#include "test_motion_waits.moc"
