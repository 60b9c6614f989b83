#include "updates/version_service.h"

#include "base/network_timeout.h"
#include "base/settings.h"
#include "updates/socket_connect.h"

#include <QTcpSocket>

namespace {

constexpr qint64 max_reply_bytes = 1024;
// A reply is whole once no byte has come for this long after the last one.
constexpr int reply_quiet_ms = 200;

// A service that closes before answering, whether the close shows while the
// request goes out or while the reply is awaited, gave an unusable reply.
StepResult socket_failure(const QTcpSocket& socket, const QString& what) {
    if (socket.error() == QAbstractSocket::RemoteHostClosedError) {
        return StepResult::failure(
            StepStatus::bad_reply,
            what + QStringLiteral(": the version service closed the connection without a reply"));
    }
    return StepResult::failure(socket_error_kind(socket),
                               QStringLiteral("%1: %2").arg(what, socket.errorString()));
}

// A receive's outcome: on success the reply's bytes.
struct ReceivedReply {
    StepResult result;
    QByteArray bytes;
};

// Reads one reply, which a service or the network may cut into pieces: waits
// up to the deadline for the first bytes, then takes bytes until none has
// come for reply_quiet_ms, max_reply_bytes are read, or the service closes.
// Bytes still arriving after the deadline mean a reply that is not whole.
ReceivedReply receive_reply(QTcpSocket& socket, const QDeadlineTimer& deadline,
                            const QString& what) {
    ReceivedReply received;
    if (socket.bytesAvailable() == 0 &&
        !socket.waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime())))) {
        received.result = socket_failure(socket, what);
        return received;
    }
    QByteArray& bytes = received.bytes;
    for (;;) {
        bytes.append(socket.read(max_reply_bytes - bytes.size()));
        if (bytes.size() >= max_reply_bytes)
            return received;
        if (socket.bytesAvailable() > 0)
            continue;
        if (socket.state() != QAbstractSocket::ConnectedState)
            return received; // closed after its reply
        if (!socket.waitForReadyRead(reply_quiet_ms)) {
            // Quiet, or closed in order: the reply is whole. Reset: it may not be.
            if (socket.error() != QAbstractSocket::SocketTimeoutError &&
                socket.error() != QAbstractSocket::RemoteHostClosedError)
                received.result = socket_failure(socket, what);
            return received;
        }
        if (deadline.hasExpired()) {
            received.result = StepResult::failure(
                StepStatus::timed_out,
                QStringLiteral("%1: the reply was still arriving when the time-out ended")
                    .arg(what));
            return received;
        }
    }
}

} // namespace

VersionServiceConnection::VersionServiceConnection() = default;

VersionServiceConnection::~VersionServiceConnection() {
    close();
}

StepResult VersionServiceConnection::open(const QString& host, quint16 port) {
    close();
    if (host.trimmed().isEmpty()) {
        return StepResult::failure(
            StepStatus::host_not_found,
            QStringLiteral("no update server address is configured (hostIp)"));
    }
    host_ = host;
    socket_ = std::make_unique<QTcpSocket>();
    StepResult connected =
        connect_socket(*socket_, host, port, QDeadlineTimer(network_timeout_ms()));
    if (!connected.ok()) {
        connected.message = QStringLiteral("version service: ") + connected.message;
        socket_.reset();
    }
    return connected;
}

VersionReply VersionServiceConnection::request(const std::optional<QString>& keyword) {
    VersionReply reply;
    if (!is_open()) {
        reply.result =
            StepResult::failure(StepStatus::network_error,
                                QStringLiteral("the version service connection is not open"));
        return reply;
    }
    const int timeout = network_timeout_ms();
    if (keyword) {
        socket_->write((*keyword + QLatin1Char('\n')).toUtf8());
        if (!socket_->waitForBytesWritten(timeout)) {
            reply.result = socket_failure(
                *socket_, QStringLiteral("sending \"%1\" to the version service").arg(*keyword));
            return reply;
        }
    }
    const QString what = keyword ? QStringLiteral("waiting for the reply to \"%1\"").arg(*keyword)
                                 : QStringLiteral("no keyword was sent (the version file selects "
                                                  "none); waiting for a reply");
    // The receive has the whole time-out, whatever the send took.
    const ReceivedReply received = receive_reply(*socket_, QDeadlineTimer(timeout), what);
    if (!received.result.ok()) {
        reply.result = received.result;
        return reply;
    }
    const Parsed<VersionRecord> parsed = parse_version_reply(received.bytes);
    if (parsed) {
        reply.record = *parsed;
        return reply;
    }
    // A failure quotes the reply, which goes to the log: never with the FTP password in it.
    reply.result = StepResult::failure(StepStatus::bad_reply,
                                       redact_secret(parsed.error(), load_settings().ftp_password));
    return reply;
}

void VersionServiceConnection::close() {
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

bool VersionServiceConnection::is_open() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

VersionReply query_version(const QString& host, const std::optional<QString>& keyword,
                           quint16 port) {
    VersionServiceConnection connection;
    VersionReply reply;
    reply.result = connection.open(host, port);
    if (reply.result.ok())
        reply = connection.request(keyword);
    connection.close();
    return reply;
}
