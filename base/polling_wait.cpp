#include "base/polling_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

void pause_for(std::chrono::milliseconds period) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QTimer::singleShot(period, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    QThread::msleep(static_cast<unsigned long>(period.count()));
}

WaitEnd poll_until(const std::function<bool()>& done, std::chrono::milliseconds period,
                   const WaitStops& stops, const std::function<void()>& between) {
    for (int checks = 0;; ++checks) {
        if (stops.max_checks >= 0 && checks >= stops.max_checks)
            return WaitEnd::timed_out;
        if (done())
            return WaitEnd::done;
        if (stops.cancelled && stops.cancelled->load())
            return WaitEnd::cancelled;
        if (stops.link_lost && stops.link_lost->load())
            return WaitEnd::link_lost;
        if (stops.deadline.hasExpired())
            return WaitEnd::timed_out;
        if (between)
            between();
        pause_for(period);
    }
}
