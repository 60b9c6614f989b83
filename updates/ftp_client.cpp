#include "updates/ftp_client.h"

#include "updates/socket_connect.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

NetResult wait_failure(const QTcpSocket& socket, const QString& what) {
    switch (socket.error()) {
    case QAbstractSocket::RemoteHostClosedError:
        return NetResult::failure(
            NetStatus::network_error,
            QStringLiteral("the FTP server closed the connection (%1)").arg(what));
    case QAbstractSocket::SocketTimeoutError:
        return NetResult::failure(NetStatus::timed_out,
                                  QStringLiteral("the FTP server timed out (%1)").arg(what));
    default:
        return NetResult::failure(
            socket_error_kind(socket),
            QStringLiteral("FTP connection error (%1): %2").arg(what, socket.errorString()));
    }
}

NetResult unexpected(const QByteArray& verb, const FtpReply& reply) {
    return NetResult::failure(NetStatus::bad_reply,
                              QStringLiteral("the FTP server refused %1: %2")
                                  .arg(QString::fromLatin1(verb), reply.text()));
}

} // namespace

FtpClient::FtpClient(int timeout_ms) : timeout_ms_(timeout_ms) {}

FtpClient::~FtpClient() {
    close();
}

NetResult FtpClient::connect_to_host(const QString& host, quint16 port) {
    close();
    parser_ = FtpReplyParser();
    host_ = host;
    control_ = std::make_unique<QTcpSocket>();
    NetResult connected = connect_socket(*control_, host, port, QDeadlineTimer(timeout_ms_));
    if (!connected.ok()) {
        connected.message = QStringLiteral("FTP: ") + connected.message;
        return connected;
    }
    FtpReply greeting;
    // A server may announce a delay (120) before it is ready (220).
    do {
        const NetResult read = read_reply(&greeting);
        if (!read.ok())
            return read;
    } while (greeting.is_preliminary());
    if (greeting.code != 220)
        return unexpected("the connection", greeting);
    return NetResult::success();
}

NetResult FtpClient::login(const QString& user, const QString& password) {
    FtpReply reply;
    NetResult step = command("USER", user, &reply);
    if (!step.ok())
        return step;
    if (reply.code == 230)
        return NetResult::success();
    if (reply.code != 331)
        return unexpected("the login (USER)", reply);
    if (password.isEmpty()) {
        return NetResult::failure(NetStatus::bad_reply,
                                  QStringLiteral("the FTP server asks for a password and none is "
                                                 "configured (ftpPassward)"));
    }
    step = command("PASS", password, &reply);
    if (!step.ok())
        return step;
    if (reply.code != 230 && reply.code != 202)
        return unexpected("the login (PASS)", reply);
    return NetResult::success();
}

NetResult FtpClient::change_directory(const QString& directory) {
    FtpReply reply;
    const NetResult step = command("CWD", directory, &reply);
    if (!step.ok())
        return step;
    if (!reply.is_success())
        return unexpected("CWD " + directory.toUtf8(), reply);
    return NetResult::success();
}

NetResult FtpClient::size(const QString& file_name, qint64* bytes) {
    FtpReply reply;
    const NetResult step = command("SIZE", file_name, &reply);
    if (!step.ok())
        return step;
    if (reply.code != 213)
        return unexpected("SIZE " + file_name.toUtf8(), reply);
    bool ok = false;
    const qint64 value = reply.lines.last().mid(4).trimmed().toLongLong(&ok);
    if (!ok || value < 0) {
        return NetResult::failure(
            NetStatus::bad_reply,
            QStringLiteral("the FTP server's SIZE reply holds no size: %1").arg(reply.text()));
    }
    *bytes = value;
    return NetResult::success();
}

NetResult FtpClient::set_binary_type() {
    FtpReply reply;
    const NetResult step = command("TYPE", QStringLiteral("I"), &reply);
    if (!step.ok())
        return step;
    if (!reply.is_success())
        return unexpected("TYPE I", reply);
    return NetResult::success();
}

NetResult FtpClient::retrieve(const QString& file_name, const BlockSink& sink) {
    FtpReply reply;
    NetResult step = command("PASV", QString(), &reply);
    if (!step.ok())
        return step;
    if (reply.code != 227)
        return unexpected("PASV", reply);
    const std::optional<quint16> port = parse_pasv_port(reply.text());
    if (!port) {
        return NetResult::failure(
            NetStatus::bad_reply,
            QStringLiteral("the FTP server's PASV reply names no port: %1").arg(reply.text()));
    }
    // The address in the reply is ignored: the data comes from the control
    // connection's host, so a server cannot point the client elsewhere.
    QTcpSocket data;
    step = connect_socket(data, control_->peerAddress().toString(), *port,
                          QDeadlineTimer(timeout_ms_));
    if (!step.ok()) {
        step.message = QStringLiteral("FTP data connection: ") + step.message;
        return step;
    }
    step = command("RETR", file_name, &reply);
    if (!step.ok())
        return step;
    if (!reply.is_preliminary() && !reply.is_success())
        return unexpected("RETR " + file_name.toUtf8(), reply);
    const bool final_seen = reply.is_success();
    step = receive_data(data, sink);
    if (!step.ok())
        return step;
    if (!final_seen) {
        step = read_reply(&reply);
        if (!step.ok())
            return step;
    }
    if (reply.code != 226 && reply.code != 250) {
        return NetResult::failure(
            NetStatus::network_error,
            QStringLiteral("the transfer of %1 broke off: %2").arg(file_name, reply.text()));
    }
    return NetResult::success();
}

void FtpClient::close() {
    if (control_) {
        control_->abort();
        control_.reset();
    }
}

NetResult FtpClient::receive_data(QTcpSocket& data, const BlockSink& sink) {
    char block[block_bytes];
    for (;;) {
        if (data.bytesAvailable() == 0) {
            if (data.state() != QAbstractSocket::ConnectedState)
                return NetResult::success(); // closed by the server and drained
            if (!data.waitForReadyRead(timeout_ms_) && data.bytesAvailable() == 0) {
                if (data.error() == QAbstractSocket::RemoteHostClosedError ||
                    data.state() != QAbstractSocket::ConnectedState)
                    return NetResult::success();
                return wait_failure(data, QStringLiteral("receiving data"));
            }
            continue;
        }
        const qint64 got = data.read(block, block_bytes);
        if (got < 0)
            return wait_failure(data, QStringLiteral("receiving data"));
        const NetResult taken = sink(block, int(got));
        if (!taken.ok()) {
            data.abort();
            return taken;
        }
    }
}

NetResult FtpClient::send_command(const QByteArray& verb, const QString& argument) {
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState) {
        return NetResult::failure(NetStatus::network_error,
                                  QStringLiteral("the FTP control connection is not open"));
    }
    // A line break would smuggle a second command onto the connection.
    if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')) ||
        argument.contains(QChar(0))) {
        return NetResult::failure(NetStatus::network_error,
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
    return NetResult::success();
}

NetResult FtpClient::read_reply(FtpReply* reply) {
    for (;;) {
        if (std::optional<FtpReply> complete = parser_.take()) {
            *reply = *complete;
            return NetResult::success();
        }
        if (parser_.failed())
            return NetResult::failure(NetStatus::bad_reply, parser_.error());
        if (control_->bytesAvailable() > 0) {
            parser_.feed(control_->readAll());
            continue;
        }
        if (control_->state() != QAbstractSocket::ConnectedState) {
            return NetResult::failure(
                NetStatus::network_error,
                QStringLiteral("the FTP server closed the control connection"));
        }
        if (!control_->waitForReadyRead(timeout_ms_) && control_->bytesAvailable() == 0)
            return wait_failure(*control_, QStringLiteral("waiting for a reply"));
    }
}

NetResult FtpClient::command(const QByteArray& verb, const QString& argument, FtpReply* reply) {
    const NetResult sent = send_command(verb, argument);
    if (!sent.ok())
        return sent;
    return read_reply(reply);
}
