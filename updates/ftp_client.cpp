#include "updates/ftp_client.h"

#include "base/logging.h"

#include "updates/socket_connect.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Waits are cut into slices this long, so that a stop request is seen soon.
constexpr int wait_slice_ms = 100;

StepResult wait_failure(const QTcpSocket& socket, const QString& what) {
    switch (socket.error()) {
    case QAbstractSocket::RemoteHostClosedError:
        return StepResult::failure(
            StepStatus::network_error,
            QStringLiteral("the FTP server closed the connection (%1)").arg(what));
    case QAbstractSocket::SocketTimeoutError:
        return StepResult::failure(StepStatus::timed_out,
                                   QStringLiteral("the FTP server timed out (%1)").arg(what));
    default:
        return StepResult::failure(
            socket_error_kind(socket),
            QStringLiteral("FTP connection error (%1): %2").arg(what, socket.errorString()));
    }
}

} // namespace

FtpClient::FtpClient(int timeout_ms) : timeout_ms_(timeout_ms) {
    clock_.start();
}

FtpClient::~FtpClient() {
    close();
}

void FtpClient::set_stop_request(std::function<bool()> stop_requested) {
    stop_requested_ = std::move(stop_requested);
}

void FtpClient::set_deadline(QDeadlineTimer deadline) {
    deadline_ = deadline;
}

QDeadlineTimer FtpClient::step_deadline() const {
    const QDeadlineTimer step(timeout_ms_);
    return deadline_.deadline() < step.deadline() ? deadline_ : step;
}

void FtpClient::redact(const QString& secret) {
    if (!secret.isEmpty() && !secrets_.contains(secret))
        secrets_ << secret;
    parser_.mask(secret);
}

QString FtpClient::quoted(const QString& server_text) const {
    QString text = server_text;
    for (const QString& secret : secrets_)
        text = redact_secret(text, secret);
    // Masked first, so that the cut cannot leave part of a secret behind.
    return bounded_quote(text);
}

QString FtpClient::quoted(const FtpReply& reply) const {
    return quoted(reply.text());
}

StepResult FtpClient::refused(const QByteArray& what, const FtpReply& reply) const {
    return StepResult::failure(StepStatus::bad_reply,
                               QStringLiteral("the FTP server refused %1: %2")
                                   .arg(QString::fromUtf8(what), quoted(reply)));
}

StepResult FtpClient::connect_to_host(const QString& host, quint16 port) {
    close();
    parser_ = FtpReplyParser();
    for (const QString& secret : secrets_)
        parser_.mask(secret);
    host_ = host;
    control_ = std::make_unique<QTcpSocket>();
    StepResult connected = connect_socket(*control_, host, port, step_deadline());
    if (!connected.ok()) {
        connected.message = QStringLiteral("FTP: ") + connected.message;
        return connected;
    }
    reply_floor_.start(clock_.elapsed());
    // A server may announce a delay (120) before it is ready (220).
    const ReplyRead greeting = read_final_reply();
    if (!greeting.result.ok())
        return greeting.result;
    if (greeting.reply.code != 220)
        return refused("the connection", greeting.reply);
    return StepResult::success();
}

StepResult FtpClient::login(const QString& user, const QString& password) {
    redact(password);
    const ReplyRead user_read = command("USER", user);
    if (!user_read.result.ok())
        return user_read.result;
    if (user_read.reply.code == 230)
        return StepResult::success();
    if (user_read.reply.code != 331)
        return refused("the login (USER)", user_read.reply);
    if (password.isEmpty()) {
        return StepResult::failure(StepStatus::bad_reply,
                                   QStringLiteral("the FTP server asks for a password and none is "
                                                  "configured (ftpPassward)"));
    }
    const ReplyRead pass_read = command("PASS", password);
    if (!pass_read.result.ok())
        return pass_read.result;
    if (pass_read.reply.code != 230 && pass_read.reply.code != 202)
        return refused("the login (PASS)", pass_read.reply);
    return StepResult::success();
}

StepResult FtpClient::change_directory(const QString& directory) {
    const ReplyRead read = command("CWD", directory);
    if (!read.result.ok())
        return read.result;
    if (!read.reply.is_success())
        return refused("CWD " + directory.toUtf8(), read.reply);
    return StepResult::success();
}

FtpSize FtpClient::size(const QString& file_name) {
    FtpSize size;
    const ReplyRead read = command("SIZE", file_name);
    size.result = read.result;
    if (!size.result.ok())
        return size;
    const FtpReply& reply = read.reply;
    if (reply.code != 213) {
        size.result = refused("SIZE " + file_name.toUtf8(), reply);
        return size;
    }
    bool ok = false;
    const qint64 value = reply.lines.last().mid(4).trimmed().toLongLong(&ok);
    if (!ok || value < 0) {
        size.result = StepResult::failure(
            StepStatus::bad_reply,
            QStringLiteral("the FTP server's SIZE reply holds no size: %1").arg(quoted(reply)));
        return size;
    }
    size.bytes = value;
    return size;
}

StepResult FtpClient::set_binary_type() {
    const ReplyRead read = command("TYPE", QStringLiteral("I"));
    if (!read.result.ok())
        return read.result;
    if (!read.reply.is_success())
        return refused("TYPE I", read.reply);
    return StepResult::success();
}

StepResult FtpClient::retrieve(const QString& file_name, const BlockSink& sink) {
    const ReplyRead pasv = command("PASV", QString());
    if (!pasv.result.ok())
        return pasv.result;
    if (pasv.reply.code != 227)
        return refused("PASV", pasv.reply);
    const std::optional<quint16> port = parse_pasv_port(pasv.reply.text());
    if (!port) {
        return StepResult::failure(StepStatus::bad_reply,
                                   QStringLiteral("the FTP server's PASV reply names no port: %1")
                                       .arg(quoted(pasv.reply)));
    }
    // The address in the reply is ignored: the data comes from the control
    // connection's host, so a server cannot point the client elsewhere.
    QTcpSocket data;
    StepResult step =
        connect_socket(data, control_->peerAddress().toString(), *port, step_deadline());
    if (!step.ok()) {
        step.message = QStringLiteral("FTP data connection: ") + step.message;
        return step;
    }
    ReplyRead read = command("RETR", file_name);
    if (!read.result.ok())
        return read.result;
    if (!read.reply.is_preliminary() && !read.reply.is_success())
        return refused("RETR " + file_name.toUtf8(), read.reply);
    const bool final_seen = read.reply.is_success();
    step = receive_data(data, sink);
    if (!step.ok())
        return step;
    if (!final_seen) {
        reply_floor_.start(clock_.elapsed());
        read = read_final_reply();
        if (!read.result.ok())
            return read.result;
    }
    const FtpReply& reply = read.reply;
    if (reply.code != 226 && reply.code != 250) {
        return StepResult::failure(
            StepStatus::network_error,
            QStringLiteral("the transfer of %1 broke off: %2").arg(file_name, quoted(reply)));
    }
    return StepResult::success();
}

void FtpClient::close() {
    if (control_) {
        control_->abort();
        control_.reset();
    }
}

StepResult FtpClient::wait_for_bytes(QTcpSocket& socket, RateFloor& floor, const QString& what) {
    const QDeadlineTimer quiet(timeout_ms_);
    for (;;) {
        if (stop_requested_ && stop_requested_())
            return StepResult::failure(StepStatus::network_error,
                                       QStringLiteral("the fetch was stopped (%1)").arg(what));
        if (socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState)
            return StepResult::success();
        if (floor.missed(clock_.elapsed())) {
            return StepResult::failure(
                StepStatus::timed_out,
                QStringLiteral("the FTP server sent less than %1 bytes in %2 s (%3)")
                    .arg(floor.window_bytes())
                    .arg(floor.window_ms() / 1000)
                    .arg(what));
        }
        if (quiet.hasExpired())
            return StepResult::failure(StepStatus::timed_out,
                                       QStringLiteral("the FTP server timed out (%1)").arg(what));
        if (deadline_.hasExpired()) {
            return StepResult::failure(
                StepStatus::timed_out,
                QStringLiteral("the fetch ran past its deadline (%1): the package at the rate "
                               "floor plus the time-out of every exchange")
                    .arg(what));
        }
        const qint64 left =
            qMin(quiet.remainingTime(),
                 deadline_.remainingTime() < 0 ? quiet.remainingTime() : deadline_.remainingTime());
        const int slice = int(qBound<qint64>(1, left, wait_slice_ms));
        if (!socket.waitForReadyRead(slice) && socket.state() == QAbstractSocket::ConnectedState &&
            socket.error() != QAbstractSocket::SocketTimeoutError)
            return wait_failure(socket, what);
    }
}

StepResult FtpClient::receive_data(QTcpSocket& data, const BlockSink& sink) {
    char block[block_bytes];
    RateFloor floor;
    floor.start(clock_.elapsed());
    const QString what = QStringLiteral("receiving data");
    for (;;) {
        if (data.bytesAvailable() == 0) {
            if (data.state() != QAbstractSocket::ConnectedState)
                return StepResult::success(); // closed by the server and drained
            const StepResult waited = wait_for_bytes(data, floor, what);
            if (!waited.ok()) {
                data.abort();
                return waited;
            }
            continue;
        }
        const qint64 got = data.read(block, block_bytes);
        if (got < 0)
            return wait_failure(data, what);
        floor.add(got);
        const StepResult taken = sink(block, int(got));
        if (!taken.ok()) {
            data.abort();
            return taken;
        }
    }
}

StepResult FtpClient::send_command(const QByteArray& verb, const QString& argument) {
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState) {
        return StepResult::failure(StepStatus::network_error,
                                   QStringLiteral("the FTP control connection is not open"));
    }
    // A line break would smuggle a second command onto the connection.
    if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')) ||
        argument.contains(QChar(0))) {
        return StepResult::failure(StepStatus::network_error,
                                   QStringLiteral("refusing to send FTP %1: its argument holds a "
                                                  "line break")
                                       .arg(QString::fromLatin1(verb)));
    }
    QByteArray line = verb;
    if (!argument.isEmpty())
        line += ' ' + argument.toUtf8();
    line += "\r\n";
    control_->write(line);
    if (!control_->waitForBytesWritten(timeout_ms_))
        return wait_failure(*control_, QStringLiteral("sending %1").arg(QString::fromLatin1(verb)));
    reply_floor_.start(clock_.elapsed());
    return StepResult::success();
}

FtpClient::ReplyRead FtpClient::read_reply() {
    const QString what = QStringLiteral("waiting for a reply");
    ReplyRead read;
    for (;;) {
        if (std::optional<FtpReply> complete = parser_.take()) {
            read.reply = *complete;
            return read;
        }
        if (parser_.failed()) {
            read.result = StepResult::failure(StepStatus::bad_reply, quoted(parser_.error()));
            return read;
        }
        if (control_->bytesAvailable() > 0) {
            const QByteArray got = control_->readAll();
            reply_floor_.add(got.size());
            parser_.feed(got);
            continue;
        }
        if (control_->state() != QAbstractSocket::ConnectedState) {
            read.result =
                StepResult::failure(StepStatus::network_error,
                                    QStringLiteral("the FTP server closed the control connection"));
            return read;
        }
        read.result = wait_for_bytes(*control_, reply_floor_, what);
        if (!read.result.ok())
            return read;
    }
}

FtpClient::ReplyRead FtpClient::read_final_reply() {
    for (int preliminary = 0;; ++preliminary) {
        ReplyRead read = read_reply();
        if (!read.result.ok() || !read.reply.is_preliminary())
            return read;
        if (preliminary == max_preliminary_replies) {
            read.result = StepResult::failure(
                StepStatus::bad_reply,
                QStringLiteral("the FTP server sent more than %1 preliminary replies")
                    .arg(max_preliminary_replies));
            return read;
        }
    }
}

FtpClient::ReplyRead FtpClient::command(const QByteArray& verb, const QString& argument) {
    ReplyRead read;
    read.result = send_command(verb, argument);
    if (!read.result.ok())
        return read;
    return read_reply();
}
