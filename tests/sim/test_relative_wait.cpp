// The controller's relative-movement wait against armsim at its own speed and report
// rate, where the arm travels further between two reports than the arrival tolerance.

#include "link/motion_waits.h"
#include "tests/link/sim_link.h"

#include <QElapsedTimer>
#include <QtTest>

#include <future>

class TestRelativeWait : public QObject {
    Q_OBJECT
private slots:
    void init() { arm_state().reset(); }
    void cleanup() { arm_state().reset(); }
    void relative_moves_arrive_at_the_default_speed_and_rate();
};

void TestRelativeWait::relative_moves_arrive_at_the_default_speed_and_rate() {
    SimLink link;
    QVERIFY(link.started());
    link.open(true);
    // The first status report replaces the initial ink-stone texts with the zero position.
    QVERIFY(wait_until(
        [] { return std::abs(arm_state().reported_position().value(1).toDouble() + 247) < 0.5; },
        3000));
    WaitStops stops;
    stops.link_lost = &link.receiver->stop_request();
    // Each move takes about 0.14 s at 200 units a second; a wait that misses the
    // arrival runs out its 10 s bound instead.
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer clock;
        clock.start();
        // On a worker thread, as the writing job waits, while this thread serves messages.
        std::future<bool> arrived =
            std::async(std::launch::async, [&] { return relative_movement(0, -25, 11, stops); });
        while (arrived.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(5);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(arrived.get() && elapsed < 1500, qPrintable(QString::number(elapsed)));
    }
}

QTEST_GUILESS_MAIN(TestRelativeWait)
#include "test_relative_wait.moc"
