// Cuts an arbitrary control-connection stream into FTP replies, once whole and
// once in pieces whose sizes the input's own bytes choose. Any crash or
// sanitizer report is a fault, and so is a reply without lines, one whose
// first or last line does not begin with its three-digit code, or any
// difference between the two ways of feeding the same bytes.
#include "updates/ftp_reply.h"

#include <QByteArray>

#include <cstdlib>
#include <vector>

namespace {

struct Cut {
    std::vector<FtpReply> replies;
    bool failed = false;
};

void take_all(FtpReplyParser& parser, Cut& cut) {
    while (std::optional<FtpReply> reply = parser.take()) {
        const QString code = QStringLiteral("%1").arg(reply->code, 3, 10, QLatin1Char('0'));
        if (reply->code < 0 || reply->code > 999 || reply->lines.isEmpty() ||
            !reply->lines.first().startsWith(code) || !reply->lines.last().startsWith(code))
            std::abort();
        parse_pasv_port(reply->text());
        cut.replies.push_back(*reply);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Cut whole;
    {
        FtpReplyParser parser;
        parser.feed(stream);
        take_all(parser, whole);
        whole.failed = parser.failed();
    }
    Cut pieces;
    {
        FtpReplyParser parser;
        int at = 0;
        for (int i = 0; at < stream.size(); ++i) {
            const int piece = 1 + static_cast<unsigned char>(stream[i % stream.size()]) % 97;
            parser.feed(stream.mid(at, piece));
            at += piece;
            take_all(parser, pieces);
        }
        pieces.failed = parser.failed();
    }
    // Fed whole, a later error may already hide replies that pieces gave out
    // before it arrived; otherwise both give the same replies.
    if (whole.failed != pieces.failed || whole.replies.size() > pieces.replies.size() ||
        (!whole.failed && whole.replies.size() != pieces.replies.size()))
        std::abort();
    for (size_t i = 0; i < whole.replies.size(); ++i) {
        if (whole.replies[i].code != pieces.replies[i].code ||
            whole.replies[i].lines != pieces.replies[i].lines)
            std::abort();
    }
    return 0;
}
