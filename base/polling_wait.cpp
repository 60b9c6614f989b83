#include "base/polling_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

bool on_gui_thread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

// A pause of `period`, cut short where the wait's deadline comes first.
std::chrono::milliseconds pause_within(std::chrono::milliseconds period,
                                       const WaitDeadline& deadline) {
    return std::min(period, deadline.remaining());
}

std::atomic<bool> wakeups_enabled{true};

} // namespace

void set_wait_wakeups(bool enabled) {
    wakeups_enabled = enabled;
}

void pause_for(std::chrono::milliseconds period) {
    if (on_gui_thread()) {
        QEventLoop loop;
        QTimer::singleShot(period, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    QThread::msleep(static_cast<unsigned long>(period.count()));
}

void WaitWakeup::wake() {
    if (!wakeups_enabled)
        return;
    QMutexLocker lock(&mutex);
    woken = true;
    woken_up.wakeAll();
    // Posted: the loop belongs to the GUI thread and is quit there.
    if (loop)
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

void WaitWakeup::pause(std::chrono::milliseconds period) {
    if (on_gui_thread()) {
        QEventLoop local;
        QTimer::singleShot(period, &local, &QEventLoop::quit);
        {
            QMutexLocker lock(&mutex);
            if (woken) {
                woken = false;
                return;
            }
            loop = &local;
        }
        local.exec(QEventLoop::ExcludeUserInputEvents);
        QMutexLocker lock(&mutex);
        loop = nullptr; // a quit posted meanwhile dies with `local`
        woken = false;
        return;
    }
    QMutexLocker lock(&mutex);
    if (!woken)
        woken_up.wait(&mutex, QDeadlineTimer(period));
    woken = false;
}

void limit_checks(WaitStops& stops, int checks, std::chrono::milliseconds period) {
    if (stops.max_checks < 0 || checks < stops.max_checks)
        stops.max_checks = checks;
    stops.deadline = stops.deadline.earlier(WaitDeadline(checks * period));
}

WaitEnd poll_until(const std::function<bool()>& done, std::chrono::milliseconds period,
                   const WaitStops& stops, const std::function<void()>& between) {
    const auto stopped = [&] {
        return (stops.cancelled && stops.cancelled->load()) ||
               (stops.halted && stops.halted->load()) ||
               (stops.link_lost && stops.link_lost->load()) || stops.deadline.has_expired();
    };
    for (int checks = 0;; ++checks) {
        if (stops.max_checks >= 0 && checks >= stops.max_checks)
            return WaitEnd::timed_out;
        if (done())
            return WaitEnd::done;
        if ((stops.cancelled && stops.cancelled->load()) || (stops.halted && stops.halted->load()))
            return WaitEnd::cancelled;
        if (stops.link_lost && stops.link_lost->load())
            return WaitEnd::link_lost;
        if (stops.deadline.has_expired())
            return WaitEnd::timed_out;
        if (between)
            between();
        if (!stops.wakeup) {
            pause_for(pause_within(period, stops.deadline));
            continue;
        }
        // Woken, the wait looks again at once; a wake that changed nothing
        // (another wait's event) sleeps on to the end of the period.
        const QDeadlineTimer period_end(period);
        do {
            stops.wakeup->pause(pause_within(remaining(period_end), stops.deadline));
        } while (!period_end.hasExpired() && !done() && !stopped());
    }
}
