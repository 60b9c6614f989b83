// The wait records under stress: a receiver thread handles status reports
// while waits register and end as fast as they can. A report may only ever
// complete the wait it was tested against.
#include "frames.h"
#include "link/arm_state.h"
#include "link/inbound_dispatch.h"
#include "link/motion_waits.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace test_frames;

class TestWaitRecords : public QObject {
    Q_OBJECT
private slots:
    void init() { arm_state().reset(); }
    void cleanup() { arm_state().reset(); }
    void late_arrival_never_taken_for_the_next_movement();
    void a_marked_wait_wakes_its_waiter_at_once();
};

void TestWaitRecords::late_arrival_never_taken_for_the_next_movement() {
    // ROZO_STRESS_SECONDS lengthens the run (the late-arrival bench runs a minute).
    const int seconds = qEnvironmentVariableIsSet("ROZO_STRESS_SECONDS")
                            ? qEnvironmentVariableIntValue("ROZO_STRESS_SECONDS")
                            : 2;
    ArmState& state = arm_state();
    // The arm stands at movement 1's target and reports it without pause.
    const QByteArray at_first_target = status_report(40, -220, 120);
    std::atomic<bool> running{true};
    std::atomic<long> reports{0};
    std::thread receiver([&] {
        while (running) {
            dispatch_frame(at_first_target, state, {});
            ++reports;
        }
    });
    long movements = 0, first_arrived = 0, false_arrivals = 0;
    WaitStops give_up_at_once;
    give_up_at_once.deadline = WaitDeadline(std::chrono::milliseconds(0));
    QElapsedTimer clock;
    clock.start();
    // Past the set time the run goes on until movement 1 has seen its report
    // once, which a loaded machine can hold back for a while.
    const qint64 arrival_bound_ms = 120 * 1000;
    while (clock.elapsed() < seconds * 1000 ||
           (first_arrived == 0 && clock.elapsed() < arrival_bound_ms)) {
        // Movement 1 may or may not see a report before it gives up; movement
        // 2 (absolute elsewhere, or relative by 30 from wherever it starts)
        // must never arrive.
        first_arrived += Point_movement(3, 40, -220, 120, 0, 0, 0, give_up_at_once);
        false_arrivals += Point_movement(3, -40, -220, 120, 0, 0, 0, give_up_at_once);
        false_arrivals += Point_movement(4, 0, 0, 30, 0, 0, 0, give_up_at_once);
        movements += 3;
    }
    running = false;
    receiver.join();
    qInfo("late-arrival: %ld movements, %ld reports, %ld first arrivals, %ld false arrivals",
          movements, reports.load(), first_arrived, false_arrivals);
    QCOMPARE(false_arrivals, 0L);
    QVERIFY(first_arrived > 0); // the receiver did reach the waits
    QCOMPARE(state.wait_count(), 0);
}

void TestWaitRecords::a_marked_wait_wakes_its_waiter_at_once() {
    ArmState& state = arm_state();
    // At zero 220 ms after the wait began: polling every 100 ms, the wait ends
    // at the report, not at its next check (300 ms).
    std::thread arm([&] {
        QThread::msleep(220);
        dispatch_frame(status_report(0, -247, 144), state, {});
    });
    QElapsedTimer clock;
    clock.start();
    WaitStops stops;
    stops.deadline = WaitDeadline(std::chrono::milliseconds(3000));
    QCOMPARE(move_zero_and_wait(stops), WaitEnd::done);
    const qint64 after = clock.elapsed();
    arm.join();
    QVERIFY2(after >= 210 && after < 290, qPrintable(QString::number(after)));
}

QTEST_GUILESS_MAIN(TestWaitRecords)
#include "test_wait_records.moc"
