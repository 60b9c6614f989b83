// The log's own rules: floods summarised by kind, records made one printable
// line, peers' texts quoted within a bound, and files rotated past a size.
#include "base/guarded.h"
#include "base/logging.h"
#include "base/logging_flood.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

QByteArray read_bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// One record given to the summariser: when (ms), source line, message.
struct Seen {
    qint64 ms;
    int line;
    QString message;
};

// Runs the records through a summariser and closes it; returns what is
// written, each as "line: message".
QStringList summarise(const std::vector<Seen>& records) {
    FloodSummariser floods;
    QStringList written;
    const auto add = [&](const std::vector<LogEntry>& entries) {
        for (const LogEntry& entry : entries)
            written << QStringLiteral("%1: %2").arg(entry.line).arg(entry.message);
    };
    for (const Seen& seen : records) {
        add(floods.take({QDateTime::currentDateTime(), 1, "data_receive.cpp", seen.line,
                         QStringLiteral("INFO"), seen.message},
                        seen.ms));
    }
    add(floods.flush(QDateTime::currentDateTime()));
    return written;
}

// count records from start_ms, one every step_ms, cycling through the messages.
std::vector<Seen> stream(qint64 start_ms, qint64 step_ms, int count, const QStringList& messages,
                         int line = 57) {
    std::vector<Seen> records;
    for (int i = 0; i < count; ++i)
        records.push_back({start_ms + i * step_ms, line, messages[i % messages.size()]});
    return records;
}

std::vector<Seen> operator+(std::vector<Seen> a, const std::vector<Seen>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const QString short6 = "status report of 6 bytes is too short (needs 37); dropped";
const QString short7 = "status report of 7 bytes is too short (needs 37); dropped";
const QString short_range = "status report of 6\u20137 bytes is too short (needs 37); dropped";

} // namespace

Q_DECLARE_METATYPE(std::vector<Seen>)

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void floods_are_summarised_by_kind_data();
    void floods_are_summarised_by_kind();
    void a_long_flood_writes_a_few_records();
    void too_many_kinds_at_once_are_counted();
    void records_are_printable_lines_data();
    void records_are_printable_lines();
    void peer_text_is_quoted_within_a_bound_data();
    void peer_text_is_quoted_within_a_bound();
    void files_rotate_past_their_size();
    void records_written_at_exit_are_dated();
};

void TestLogging::floods_are_summarised_by_kind_data() {
    QTest::addColumn<std::vector<Seen>>("records");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("identical burst, summarised at close")
        << stream(0, 1, 1000, {"frame too short"})
        << QStringList{"57: frame too short",
                       "57: repeated 999 times in under 1 s: frame too short"};
    // Sizes that alternate are one kind: the summary gives their range.
    QTest::newRow("alternating sizes")
        << stream(0, 10, 700, {short6, short7})
        << QStringList{"57: " + short6, "57: repeated 499 times in 5 s: " + short_range,
                       "57: repeated 200 times in 2 s: " + short_range};
    QTest::newRow("two kinds interleaved")
        << stream(0, 10, 400, {"a 1", "b"})
        << QStringList{"57: a 1", "57: b", "57: repeated 199 times in 4 s: a 1",
                       "57: repeated 199 times in 4 s: b"};
    QTest::newRow("summaries due together in the order their kinds came")
        << stream(0, 10, 600, {"b", "a 1"})
        << QStringList{"57: b",
                       "57: a 1",
                       "57: repeated 249 times in 5 s: b",
                       "57: repeated 249 times in 5 s: a 1",
                       "57: repeated 50 times in under 1 s: b",
                       "57: repeated 50 times in under 1 s: a 1"};
    QTest::newRow("same text from another line is another kind")
        << stream(0, 10, 3, {"a"}, 57) + stream(30, 10, 3, {"a"}, 90)
        << QStringList{"57: a", "90: a", "57: repeated 2 times in under 1 s: a",
                       "90: repeated 2 times in under 1 s: a"};
    QTest::newRow("unchanged numbers kept, long numbers ranged by value")
        << std::vector<Seen>{{0, 1, "at 009 of 12"},
                             {1, 1, "at 10 of 12"},
                             {2, 1, "at 9 of 12"},
                             {3, 1, "at 123456789012345678901 of 12"}}
        << QStringList{"1: at 009 of 12", "1: repeated 3 times in under 1 s: at 9\u2013"
                                          "123456789012345678901 of 12"};
    // A kind quiet for a whole period is forgotten: its next record is written.
    QTest::newRow("a kind quiet for a period starts afresh")
        << std::vector<Seen>{{0, 1, "a"}, {100, 1, "a"}, {20000, 1, "a"}, {20100, 1, "a"}}
        << QStringList{"1: a", "1: repeated 1 times in under 1 s: a", "1: a",
                       "1: repeated 1 times in under 1 s: a"};
    QTest::newRow("one record, nothing to summarise")
        << std::vector<Seen>{{0, 1, "a"}} << QStringList{"1: a"};
}

void TestLogging::floods_are_summarised_by_kind() {
    QFETCH(std::vector<Seen>, records);
    QFETCH(QStringList, written);
    QCOMPARE(summarise(records), written);
}

void TestLogging::a_long_flood_writes_a_few_records() {
    // An hour of alternating sizes, a record every 10 ms.
    const QStringList written = summarise(stream(0, 10, 360 * 1000, {short6, short7}));
    // The period doubles from 5 s to a minute: 5, 10, 20, 40, then 60 s each,
    // and the last one is written at close.
    QCOMPARE(written.size(), 1 + 4 + (3600 - 75) / 60 + 1);
    QCOMPARE(written[1], "57: repeated 499 times in 5 s: " + short_range);
    QCOMPARE(written[2], "57: repeated 1000 times in 10 s: " + short_range);
    QCOMPARE(written[5], "57: repeated 6000 times in 60 s: " + short_range);
}

void TestLogging::too_many_kinds_at_once_are_counted() {
    std::vector<Seen> records;
    for (int line = 0; line < FloodSummariser::max_kinds + 10; ++line)
        records.push_back({line, line, "x"});
    records.push_back({6000, 1, "x"});
    const QStringList written = summarise(records);
    QCOMPARE(written.size(), FloodSummariser::max_kinds + 2);
    QCOMPARE(written[FloodSummariser::max_kinds],
             QStringLiteral("73: 10 records of further kinds not written in under 1 s (more "
                            "than 64 kinds at once)"));
    QCOMPARE(written.last(), QStringLiteral("1: x")); // the table emptied, kinds are followed again
}

void TestLogging::records_are_printable_lines_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");
    QTest::newRow("line feed forging a record")
        << "1.0.4\n[2024-05-01 10:15:02,113][1][main.cpp][line: 1][INFO] ## forged"
        << "1.0.4\\n[2024-05-01 10:15:02,113][1][main.cpp][line: 1][INFO] ## forged";
    QTest::newRow("carriage return and line feed") << "a\r\nb"
                                                   << "a\\r\\nb";
    QTest::newRow("carriage return alone") << "a\rb"
                                           << "a\\rb";
    QTest::newRow("line ends only") << "\n\n"
                                    << "\\n\\n";
    QTest::newRow("NUL keeps the rest") << QString::fromUtf8("a\0b", 3) << "a\\x00b";
    QTest::newRow("escape sequence") << "\x1B[2J\x1B]0;title\x07"
                                     << "\\x1B[2J\\x1B]0;title\\x07";
    QTest::newRow("tab, DEL and C1")
        << QString("a\tb\x7F") + QChar(0x85) + QChar(0x9B) << "a\\tb\\x7F\\u0085\\u009B";
    QTest::newRow("line and paragraph separators")
        << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) << "a\\u2028b\\u2029";
    QTest::newRow("bidirectional override") << QString("a") + QChar(0x202E) + "txt.exe"
                                            << "a\\u202Etxt.exe";
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xD800) + "b"
                                    << "a\\uD800b";
    QTest::newRow("Chinese and an emoji stay") << QString::fromUtf8("连接失败 \xF0\x9F\x98\x80")
                                               << QString::fromUtf8("连接失败 \xF0\x9F\x98\x80");
}

// Both the logging call and a failure's text reach the file whole and escaped.
void TestLogging::records_are_printable_lines() {
    QFETCH(QString, message);
    QFETCH(QString, written);
    QFile::remove("test.log");
    install_log_files({"test.log"});
    log_info(message);
    run_guarded([&] { fail(message); });
    uninstall_log_files();
    const QByteArray log = read_bytes("test.log");
    const QList<QByteArray> lines = log.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].isEmpty());
    for (int i = 0; i < 2; ++i) {
        const QByteArray& line = lines[i];
        for (const char byte : line)
            QVERIFY2(static_cast<quint8>(byte) >= 0x20 && byte != 0x7F, line.constData());
        QVERIFY2(QString::fromUtf8(line).endsWith(QStringLiteral("[INFO] ## ") + written),
                 line.constData());
    }
}

void TestLogging::peer_text_is_quoted_within_a_bound_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("short text whole") << "550 no" << 10 << "550 no";
    QTest::newRow("exactly the limit") << "0123456789" << 10 << "0123456789";
    QTest::newRow("cut") << "0123456789abc" << 10 << "0123456789\u2026(3 more bytes)";
    // 连 is three bytes in UTF-8: it is not split.
    QTest::newRow("cut before a wide character")
        << QString::fromUtf8("abcdefghi连接") << 10
        << QString::fromUtf8("abcdefghi\u2026(6 more bytes)");
    QTest::newRow("cut before a surrogate pair")
        << QString::fromUtf8("abcdefg\xF0\x9F\x98\x80z") << 10
        << QString::fromUtf8("abcdefg\u2026(5 more bytes)");
}

void TestLogging::peer_text_is_quoted_within_a_bound() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, quoted);
    QCOMPARE(bounded_quote(text, limit), quoted);
    QCOMPARE(bounded_quote(text.toUtf8(), limit), quoted);
}

void TestLogging::files_rotate_past_their_size() {
    for (const char* name : {"test.log", "test.log.1", "error.log", "error.log.1"})
        QFile::remove(name);
    {
        QFile old("test.log.1");
        old.open(QIODevice::WriteOnly);
        old.write("an older generation\n");
    }
    const qint64 limit = 4096;
    install_log_files({"test.log", "error.log"}, limit);
    // Records of different kinds (their letters differ), so that each is written.
    for (int i = 0; i < 60; ++i)
        log_info(QStringLiteral("record %1 %2")
                     .arg(i)
                     .arg(QString(QChar('a' + i % 26)).repeated(100 + i)));
    uninstall_log_files();
    for (const QString name : {"test.log", "error.log"}) {
        const QByteArray current = read_bytes(name), older = read_bytes(name + ".1");
        QVERIFY2(!current.isEmpty() && current.size() <= limit, qPrintable(name));
        QVERIFY2(!older.isEmpty() && older.size() <= limit, qPrintable(name));
        QVERIFY(!older.contains("an older generation")); // one older generation only
        // Nothing is lost across the cut but what rotated out.
        QVERIFY(current.contains("record 59 "));
        QVERIFY(older.contains("record "));
        QVERIFY(older.endsWith('\n') && current.endsWith('\n'));
    }
}

// A program's last summaries are written while it exits, after its application
// object and much of the library are gone.
void TestLogging::records_written_at_exit_are_dated() {
    QFile::remove("exit.log");
    QProcess helper;
    helper.start(QStringLiteral(ROZO_LOG_EXIT_HELPER), {QStringLiteral("exit.log")});
    QVERIFY(helper.waitForFinished(30000));
    QCOMPARE(helper.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(read_bytes("exit.log")).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[1].contains("## repeated 3 times"), qPrintable(lines[1]));
    const QDateTime first = QDateTime::fromString(lines[0].mid(1, 23), "yyyy-MM-dd HH:mm:ss,zzz");
    const QDateTime summary = QDateTime::fromString(lines[1].mid(1, 23), "yyyy-MM-dd HH:mm:ss,zzz");
    QVERIFY2(first.isValid() && summary.isValid() && lines[1].at(24) == ']', qPrintable(lines[1]));
    QVERIFY(first <= summary);
}

QTEST_GUILESS_MAIN(TestLogging)
#include "test_logging.moc"
