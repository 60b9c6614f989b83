#include "tests/support/waiting.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtTest>

#include <sys/syscall.h>
#include <unistd.h>

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

long current_thread_id() {
    return static_cast<long>(::syscall(SYS_gettid));
}

bool thread_waits_in_poll(long id) {
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The number of the call it sits in, or "running".
    bool ok = false;
    const long call = file.readLine().split(' ').value(0).trimmed().toLong(&ok);
    if (!ok)
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}
