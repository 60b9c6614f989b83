#include "updates/ftp_reply.h"

#include "updates/step_result.h"

#include <QRegularExpression>

namespace {

// Longer lines (counted with their line end), or longer replies, come from no sane server.
constexpr int max_line_bytes = 8192;
constexpr int max_reply_lines = 1000;

bool starts_with_code(const QString& line) {
    return line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit() &&
           line[0].unicode() < 128 && line[1].unicode() < 128 && line[2].unicode() < 128;
}

} // namespace

QString FtpReply::text() const {
    return lines.join(QLatin1String(" / "));
}

void FtpReplyParser::mask(const QString& secret) {
    if (!secret.isEmpty() && !secrets_.contains(secret))
        secrets_ << secret;
}

void FtpReplyParser::feed(const QByteArray& bytes) {
    pending_ += bytes;
}

std::optional<QString> FtpReplyParser::next_line() {
    const int end = int(pending_.indexOf('\n'));
    // Every line, whole or still open, is held to the limit.
    if (end + 1 > max_line_bytes || (end < 0 && pending_.size() >= max_line_bytes)) {
        error_ = QStringLiteral("the server sent a line of more than %1 bytes").arg(max_line_bytes);
        return std::nullopt;
    }
    if (end < 0)
        return std::nullopt;
    QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Decoded by its length: a NUL is kept, and so is all that follows it.
    return QString::fromUtf8(line.constData(), int(line.size()));
}

std::optional<FtpReply> FtpReplyParser::take() {
    while (!failed()) {
        const std::optional<QString> line = next_line();
        if (!line)
            return std::nullopt;
        if (in_multiline_) {
            open_reply_.lines << *line;
            // The closing line repeats the opening line's three digits ("020", not "20").
            const QString closing = open_reply_.lines.first().left(3) + QLatin1Char(' ');
            if (line->startsWith(closing) || *line == closing.trimmed()) {
                in_multiline_ = false;
                FtpReply done = open_reply_;
                open_reply_ = FtpReply();
                return done;
            }
            if (open_reply_.lines.size() > max_reply_lines)
                error_ = QStringLiteral("the server sent a reply of more than %1 lines")
                             .arg(max_reply_lines);
            continue;
        }
        if (!starts_with_code(*line) || (line->size() > 3 && line->at(3) != QLatin1Char(' ') &&
                                         line->at(3) != QLatin1Char('-'))) {
            QString quoted = *line;
            for (const QString& secret : secrets_)
                quoted = redact_secret(quoted, secret);
            error_ = QStringLiteral("the server sent a line that is no reply: \"%1\"")
                         .arg(quoted.left(80));
            return std::nullopt;
        }
        FtpReply reply;
        reply.code = line->leftRef(3).toInt();
        reply.lines << *line;
        if (line->size() > 3 && line->at(3) == QLatin1Char('-')) {
            in_multiline_ = true;
            open_reply_ = reply;
            continue;
        }
        return reply;
    }
    return std::nullopt;
}

std::optional<quint16> parse_pasv_port(const QString& reply_text) {
    static const QRegularExpression group(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const QRegularExpressionMatch match = group.match(reply_text);
    if (!match.hasMatch())
        return std::nullopt;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = match.captured(i + 1).toInt();
        if (values[i] > 255)
            return std::nullopt;
    }
    const int port = values[4] * 256 + values[5];
    if (port == 0)
        return std::nullopt;
    return quint16(port);
}
