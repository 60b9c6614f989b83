#pragma once

#include "updates/ftp_reply.h"
#include "updates/rate_floor.h"
#include "updates/step_result.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpSocket;

// A SIZE exchange's outcome: on success the file's size in bytes.
struct FtpSize {
    StepResult result;
    qint64 bytes = 0;
};

// A small FTP client (RFC 959 with SIZE from RFC 3659) over QTcpSocket with
// blocking waits. Commands go out in exactly the order they are called. Every
// wait for the server gives up after the time-out given at construction
// without a byte, when the server sends less than the rate floor (RateFloor)
// over a reply or a transfer, or on a stop request. The password, and any
// other secret named to redact(), never appears in a result message, even
// when the server echoes it.
class FtpClient {
public:
    // Largest block handed to a retrieval's callback.
    static constexpr int block_bytes = 8192;
    // Preliminary (1xx) replies taken before one final reply.
    static constexpr int max_preliminary_replies = 32;
    // Called for every block of a retrieval; a failure result aborts the transfer.
    using BlockSink = std::function<StepResult(const char* data, int size)>;

    explicit FtpClient(int timeout_ms);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Asked at every wait for the server; true ends the step as stopped.
    void set_stop_request(std::function<bool()> stop_requested);
    // Every wait and connect ends as timed out at `deadline`, whatever the
    // server sends; by default there is none.
    void set_deadline(QDeadlineTimer deadline);
    // Replaces `secret` by "***" in every server text put into a result message.
    void redact(const QString& secret);

    // Opens the control connection and reads the greeting (220).
    StepResult connect_to_host(const QString& host, quint16 port);
    // USER and, when the server asks for it, PASS.
    StepResult login(const QString& user, const QString& password);
    // CWD to the directory.
    StepResult change_directory(const QString& directory);
    // SIZE of the file; only the reply 213 gives a size.
    FtpSize size(const QString& file_name);
    // TYPE I.
    StepResult set_binary_type();
    // PASV, a data connection to the control connection's host and the
    // reply's port, RETR, the data in blocks of at most block_bytes, and the
    // transfer-complete reply.
    StepResult retrieve(const QString& file_name, const BlockSink& sink);
    // Closes the control connection without QUIT.
    void close();

private:
    // A read's outcome: on success the server's reply.
    struct ReplyRead {
        StepResult result;
        FtpReply reply;
    };

    // Sends one command line; never puts the argument into a result message.
    StepResult send_command(const QByteArray& verb, const QString& argument);
    ReplyRead read_reply();
    // Reads replies until one is not preliminary, taking at most max_preliminary_replies.
    ReplyRead read_final_reply();
    ReplyRead command(const QByteArray& verb, const QString& argument);
    StepResult receive_data(QTcpSocket& data, const BlockSink& sink);
    // Waits until `socket` has bytes or is closed, within the bounds above.
    StepResult wait_for_bytes(QTcpSocket& socket, RateFloor& floor, const QString& what);
    // What the server said, fit for a result message.
    QString quoted(const FtpReply& reply) const;
    QString quoted(const QString& server_text) const;
    StepResult refused(const QByteArray& what, const FtpReply& reply) const;

    int timeout_ms_;
    std::unique_ptr<QTcpSocket> control_;
    FtpReplyParser parser_;
    QString host_;
    std::function<bool()> stop_requested_;
    QStringList secrets_;
    // The bound of a connect or a wait: the time-out, or the deadline if sooner.
    QDeadlineTimer step_deadline() const;

    QElapsedTimer clock_;
    QDeadlineTimer deadline_{QDeadlineTimer::Forever};
    RateFloor reply_floor_; // over one exchange: a command's replies, or the greeting
};
