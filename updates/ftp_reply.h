#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One complete reply of an FTP server: its three-digit code and its lines
// (without line ends; a multi-line reply keeps every line).
struct FtpReply {
    int code = 0;
    QStringList lines;

    // The lines joined by " / ", for log lines.
    QString text() const;
    // 1xx: the command was accepted and another reply follows.
    bool is_preliminary() const { return code >= 100 && code < 200; }
    // 2xx: the command succeeded.
    bool is_success() const { return code >= 200 && code < 300; }
};

// Cuts a stream of control-connection bytes into replies (RFC 959 4.2): a
// line "ddd text" is a reply of its own; "ddd-text" opens a multi-line reply
// that ends at the first line starting with the same code and a blank. Lines
// end in CR LF or LF and are at most 8192 bytes long, line end included;
// a reply has at most 1000 lines. Pure: no I/O.
class FtpReplyParser {
public:
    // Adds received bytes.
    void feed(const QByteArray& bytes);
    // The next complete reply, if one has arrived; none while incomplete or after an error.
    std::optional<FtpReply> take();
    // Whether the stream broke the reply format (then no further reply is given).
    bool failed() const { return !error_.isEmpty(); }
    // What was wrong with the stream.
    const QString& error() const { return error_; }
    // Replaces `secret` by "***" in any server text that error() quotes;
    // masked before the quote is cut, so no part of it is left.
    void mask(const QString& secret);

private:
    std::optional<QString> next_line();

    QByteArray pending_;
    FtpReply open_reply_; // a multi-line reply still being read
    bool in_multiline_ = false;
    QString error_;
    QStringList secrets_;
};

// The data port of a 227 reply's "h1,h2,h3,h4,p1,p2" (p1 * 256 + p2); the
// address part is checked for form only, since the client connects to the
// control connection's host. None when the text holds no such group.
std::optional<quint16> parse_pasv_port(const QString& reply_text);
