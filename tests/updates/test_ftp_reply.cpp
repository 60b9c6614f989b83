// The FTP reply parser and the PASV port: pure code.
#include "base/logging.h"
#include "updates/ftp_reply.h"

#include <QtTest>

class FtpReplyTest : public QObject {
    Q_OBJECT

private slots:
    void cuts_replies_data();
    void cuts_replies();
    void holds_every_line_to_the_limit_data();
    void holds_every_line_to_the_limit();
    void keeps_what_follows_a_nul();
    void reads_pasv_port_data();
    void reads_pasv_port();
};

void FtpReplyTest::cuts_replies_data() {
    QTest::addColumn<QByteArrayList>("pieces"); // fed one after another
    QTest::addColumn<QList<int>>("codes");      // complete replies, in order
    QTest::addColumn<QList<int>>("line_counts");
    QTest::addColumn<bool>("failed");

    QTest::newRow("one line") << QByteArrayList{"220 ready\r\n"} << QList<int>{220} << QList<int>{1}
                              << false;
    QTest::newRow("two replies in one piece") << QByteArrayList{"331 pw\r\n230 ok\r\n"}
                                              << QList<int>{331, 230} << QList<int>{1, 1} << false;
    QTest::newRow("split inside a line and the CR LF")
        << QByteArrayList{"21", "3 1048", "576\r", "\n"} << QList<int>{213} << QList<int>{1}
        << false;
    QTest::newRow("incomplete line waits")
        << QByteArrayList{"226 done"} << QList<int>{} << QList<int>{} << false;
    QTest::newRow("multi-line reply")
        << QByteArrayList{"220-welcome\r\n", " to the server\r\n220-still 220\r\n", "220 ready\r\n"}
        << QList<int>{220} << QList<int>{4} << false;
    QTest::newRow("multi-line: other code inside does not end it")
        << QByteArrayList{"211-features\r\n213 inside\r\n211 end\r\n230 next\r\n"}
        << QList<int>{211, 230} << QList<int>{3, 1} << false;
    QTest::newRow("multi-line: code with a leading zero ends only on the same digits")
        << QByteArrayList{"020-open\r\n20 inside\r\n020 end\r\n"} << QList<int>{20} << QList<int>{3}
        << false;
    QTest::newRow("LF only") << QByteArrayList{"200 ok\n250 cwd\n"} << QList<int>{200, 250}
                             << QList<int>{1, 1} << false;
    QTest::newRow("bare code") << QByteArrayList{"226\r\n"} << QList<int>{226} << QList<int>{1}
                               << false;
    QTest::newRow("not a reply") << QByteArrayList{"hello\r\n"} << QList<int>{} << QList<int>{}
                                 << true;
    QTest::newRow("code without separator")
        << QByteArrayList{"2201 x\r\n"} << QList<int>{} << QList<int>{} << true;
}

void FtpReplyTest::cuts_replies() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, line_counts);
    QFETCH(bool, failed);
    FtpReplyParser parser;
    QList<int> got_codes;
    QList<int> got_counts;
    for (const QByteArray& piece : pieces) {
        parser.feed(piece);
        while (std::optional<FtpReply> reply = parser.take()) {
            got_codes << reply->code;
            got_counts << int(reply->lines.size());
        }
    }
    QCOMPARE(got_codes, codes);
    QCOMPARE(got_counts, line_counts);
    QCOMPARE(parser.failed(), failed);
}

void FtpReplyTest::keeps_what_follows_a_nul() {
    FtpReplyParser parser;
    parser.feed(QByteArray("550 no\0such file: hidden tail\r\n", 31));
    const std::optional<FtpReply> reply = parser.take();
    QVERIFY(reply);
    QCOMPARE(reply->code, 550);
    QCOMPARE(reply->text(), QString("550 no") + QChar(0) + "such file: hidden tail");
    // The log shows the NUL escaped and what follows it.
    QVERIFY2(escape_log_text(reply->text()).contains("such file: hidden tail"),
             qPrintable(escape_log_text(reply->text())));
}

void FtpReplyTest::holds_every_line_to_the_limit_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("failed");

    // 8192 bytes, the line end included, is the longest line taken.
    const QByteArray longest = "220 " + QByteArray(8192 - 6, 'x') + "\r\n";
    const QByteArray too_long = "220 " + QByteArray(8192 - 5, 'x') + "\r\n";
    QTest::newRow("longest line") << longest << false;
    QTest::newRow("one byte more, with its line end") << too_long << true;
    QTest::newRow("endless line without an end") << "220 " + QByteArray(20000, 'x') << true;
    QTest::newRow("too long inside a multi-line reply")
        << "220-hello\r\n" + QByteArray(8192, 'y') + "\r\n220 ready\r\n"
        << true;
}

void FtpReplyTest::holds_every_line_to_the_limit() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, failed);
    FtpReplyParser parser;
    parser.feed(bytes);
    const std::optional<FtpReply> reply = parser.take();
    QCOMPARE(parser.failed(), failed);
    QCOMPARE(bool(reply), !failed);
}

void FtpReplyTest::reads_pasv_port_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // 0: none

    QTest::newRow("usual") << "227 Entering Passive Mode (127,0,0,1,200,10)." << 200 * 256 + 10;
    QTest::newRow("no parentheses") << "227 =10,1,2,3,4,5" << 4 * 256 + 5;
    QTest::newRow("address other than the host") << "227 (10,9,8,7,0,21)" << 21;
    QTest::newRow("part above 255") << "227 (127,0,0,1,256,1)" << 0;
    QTest::newRow("too few parts") << "227 (127,0,0,1,200)" << 0;
    QTest::newRow("port 0") << "227 (127,0,0,1,0,0)" << 0;
}

void FtpReplyTest::reads_pasv_port() {
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(int(parse_pasv_port(text).value_or(0)), port);
}

QTEST_APPLESS_MAIN(FtpReplyTest)
#include "test_ftp_reply.moc"
