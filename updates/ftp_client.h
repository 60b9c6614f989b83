#pragma once

#include "updates/ftp_reply.h"
#include "updates/net_result.h"

#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

// A small FTP client (RFC 959 with SIZE from RFC 3659) over QTcpSocket with
// blocking waits. Each wait gives up after the time-out given at
// construction. Commands go out in exactly the order they are called; the
// password never appears in a result message.
class FtpClient {
public:
    // Largest block handed to a retrieval's callback.
    static constexpr int block_bytes = 8192;
    // Called for every block of a retrieval; a failure result aborts the transfer.
    using BlockSink = std::function<NetResult(const char* data, int size)>;

    explicit FtpClient(int timeout_ms);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Opens the control connection and reads the greeting (220).
    NetResult connect_to_host(const QString& host, quint16 port);
    // USER and, when the server asks for it, PASS.
    NetResult login(const QString& user, const QString& password);
    // CWD to the directory.
    NetResult change_directory(const QString& directory);
    // SIZE of the file; only the reply 213 gives a size.
    NetResult size(const QString& file_name, qint64* bytes);
    // TYPE I.
    NetResult set_binary_type();
    // PASV, a data connection to the control connection's host and the
    // reply's port, RETR, the data in blocks of at most block_bytes, and the
    // transfer-complete reply.
    NetResult retrieve(const QString& file_name, const BlockSink& sink);
    // Closes the control connection without QUIT.
    void close();

private:
    // Sends one command line; never puts the argument into a result message.
    NetResult send_command(const QByteArray& verb, const QString& argument);
    NetResult read_reply(FtpReply* reply);
    NetResult command(const QByteArray& verb, const QString& argument, FtpReply* reply);
    NetResult receive_data(QTcpSocket& data, const BlockSink& sink);

    int timeout_ms_;
    std::unique_ptr<QTcpSocket> control_;
    FtpReplyParser parser_;
    QString host_;
};
