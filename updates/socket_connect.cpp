#include "updates/socket_connect.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Lookup {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    QHostInfo info;
};

// A lookup's outcome: on success the host's addresses.
struct Resolved {
    StepResult result;
    QList<QHostAddress> addresses;
};

// QHostInfo::fromName blocks without a bound, so it runs on a helper thread
// that is left to finish on its own when the deadline passes first.
Resolved resolve(const QString& host, QDeadlineTimer deadline) {
    Resolved resolved;
    QHostAddress literal;
    if (literal.setAddress(host)) {
        resolved.addresses = {literal};
        return resolved;
    }
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        QHostInfo info = QHostInfo::fromName(host);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->info = info;
        lookup->done = true;
        lookup->done_changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    const auto ready = [&] { return lookup->done; };
    bool finished = true;
    if (deadline.isForever())
        lookup->done_changed.wait(lock, ready);
    else
        finished = lookup->done_changed.wait_for(
            lock, std::chrono::milliseconds(deadline.remainingTime()), ready);
    if (!finished) {
        resolved.result = StepResult::failure(StepStatus::timed_out,
                                              QStringLiteral("looking up %1 timed out").arg(host));
        return resolved;
    }
    if (lookup->info.error() != QHostInfo::NoError || lookup->info.addresses().isEmpty()) {
        const StepStatus kind =
            lookup->info.error() == QHostInfo::HostNotFound || lookup->info.addresses().isEmpty()
                ? StepStatus::host_not_found
                : StepStatus::network_error;
        resolved.result = StepResult::failure(
            kind, QStringLiteral("cannot resolve %1: %2").arg(host, lookup->info.errorString()));
        return resolved;
    }
    resolved.addresses = lookup->info.addresses();
    return resolved;
}

} // namespace

StepStatus socket_error_kind(const QTcpSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::SocketTimeoutError:
        return StepStatus::timed_out;
    case QAbstractSocket::HostNotFoundError:
        return StepStatus::host_not_found;
    default:
        return StepStatus::network_error;
    }
}

StepResult connect_socket(QTcpSocket& socket, const QString& host, quint16 port,
                          QDeadlineTimer deadline) {
    const Resolved resolved = resolve(host, deadline);
    if (!resolved.result.ok())
        return resolved.result;
    StepResult last;
    for (const QHostAddress& address : resolved.addresses) {
        socket.abort();
        socket.connectToHost(address, port);
        const int wait_ms =
            deadline.isForever() ? -1 : int(qMax<qint64>(0, deadline.remainingTime()));
        if (socket.waitForConnected(wait_ms))
            return StepResult::success();
        last = StepResult::failure(socket_error_kind(socket),
                                   QStringLiteral("cannot connect to %1 port %2: %3")
                                       .arg(host)
                                       .arg(port)
                                       .arg(socket.errorString()));
        if (deadline.hasExpired())
            break;
    }
    socket.abort();
    return last;
}
