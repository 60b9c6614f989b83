#include "fleet/fleet_messages.h"
#include "fleet/fleet_settings.h"
#include "tests/support/couplet_limits.h"

#include <QtTest>

namespace {

QList<QByteArray> utf8(const QStringList& l) {
    QList<QByteArray> out;
    for (const QString& s : l)
        out << s.toUtf8();
    return out;
}

} // namespace

class TestFleetMessages : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void set_order_reads_back();
    void status_reads_back();
    void server_text_data();
    void server_text();
    void settings_file_data();
    void settings_file();
};

void TestFleetMessages::entries_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("result"); // "upper/lower" or the start of the refusal
    QTest::newRow("an order") << QStringList{"kind",  "couplet",  "upper",     "一帆风顺",
                                             "lower", "万事如意", "submitted", "1700000000000"}
                              << "一帆风顺/万事如意";
    QTest::newRow("fields in any order, cleaned")
        << QStringList{"lower", "万事，如意", "upper", "一帆 风顺", "kind", "couplet"}
        << "一帆风顺/万事如意";
    QTest::newRow("not an order: other fields")
        << QStringList{"temperature", "21"} << "the entry is not an order";
    QTest::newRow("not an order: another kind")
        << QStringList{"kind", "poem", "upper", "一", "lower", "二"} << "the entry is not an order";
    QTest::newRow("no lower line")
        << QStringList{"kind", "couplet", "upper", "一帆风顺"} << "the entry is not an order";
    QTest::newRow("odd field list") << QStringList{"kind"} << "the entry's fields are not pairs";
    QTest::newRow("characters without strokes")
        << QStringList{"kind", "couplet", "upper", "龘", "lower", "二"}
        << "the order cannot be written: 没有这些字的笔画数据：龘";
    QTest::newRow("a line too long")
        << QStringList{"kind", "couplet", "upper", "一二三四五六七八", "lower", "二"}
        << "the order cannot be written: 上联有8个字";
    QTest::newRow("a set") << QStringList{"kind",      "couplet", "upper",     "一帆风顺", "lower",
                                          "万事如意",  "scroll",  "吉星 高照", "size",     "80",
                                          "recipient", "张先生",  "name",      "李四"}
                           << "一帆风顺/万事如意|吉星高照|80|张先生|李四";
    QTest::newRow("a set's size not a number")
        << QStringList{"kind", "couplet", "upper", "一帆风顺", "lower", "万事如意", "size", "big"}
        << "the order's size is not a number from 40 to 120";
    QTest::newRow("a set's size too small")
        << QStringList{"kind", "couplet", "upper", "一帆风顺", "lower", "万事如意", "size", "20"}
        << "the order's size is not a number from 40 to 120";
    QTest::newRow("a scroll without strokes")
        << QStringList{"kind", "couplet", "upper", "一帆风顺", "lower", "万事如意", "scroll", "龘"}
        << "the order cannot be written: 没有这些字的笔画数据：龘";
}

void TestFleetMessages::entries() {
    QFETCH(QStringList, fields);
    QFETCH(QString, result);
    const Parsed<FleetOrder> order = decode_order("1-0", utf8(fields), seven_character_limits());
    QString got = order ? order->upper + "/" + order->lower : order.error();
    if (order && !(order->set == OrderSet{}))
        got += QStringLiteral("|%1|%2|%3|%4")
                   .arg(order->set.scroll)
                   .arg(order->set.size)
                   .arg(order->set.recipient, order->set.name);
    QVERIFY2(got.startsWith(result), qPrintable(got));
}

void TestFleetMessages::set_order_reads_back() {
    const OrderSet set{QStringLiteral("吉星高照"), 60, QStringLiteral("王老师"),
                       QStringLiteral("李四")};
    for (const OrderSet& sent : {set, OrderSet{}}) {
        const QList<QByteArray> fields = order_fields("一帆风顺", "万事如意", 7, sent);
        const Parsed<FleetOrder> order = decode_order("1-0", fields, seven_character_limits());
        QVERIFY2(order, qPrintable(order.error()));
        QVERIFY(order->set == sent);
        QCOMPARE(order->submitted_ms, qint64(7));
        // A plain couplet's entry holds only the fields it always had.
        QCOMPARE(fields.size() == 8, sent == OrderSet{});
    }
}

void TestFleetMessages::status_reads_back() {
    ArmStatus s;
    s.name = "arm-3";
    s.activity = ArmStatus::Activity::writing;
    s.order = "1700000000000-5";
    s.written = 3;
    s.total = 14;
    s.at_ms = 1700000000123;
    const Parsed<ArmStatus> back = decode_status(encode_status(s));
    QVERIFY(back);
    QCOMPARE(back->name, s.name);
    QCOMPARE(back->order, s.order);
    QCOMPARE(back->at_ms, s.at_ms);
    QCOMPARE(describe_activity(*back), QStringLiteral("书写中 3/14"));
    QVERIFY(!decode_status("{\"name\":\"a\",\"state\":\"dancing\"}"));
    QVERIFY(!decode_status("not json"));
}

void TestFleetMessages::server_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "127.0.0.1:6380"
                                   << "127.0.0.1" << 6380;
    QTest::newRow("name") << " redis.local:6379 "
                          << "redis.local" << 6379;
    QTest::newRow("bracketed IPv6") << "[::1]:7000"
                                    << "::1" << 7000;
    QTest::newRow("no port") << "redis.local"
                             << "" << 0;
    QTest::newRow("port out of range") << "h:70000"
                                       << "" << 0;
    QTest::newRow("no host") << ":6379"
                             << "" << 0;
}

void TestFleetMessages::server_text() {
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const Parsed<RedisEndpoint> e = parse_server(text);
    QCOMPARE(e.ok(), !host.isEmpty());
    if (e) {
        QCOMPARE(e->host, host);
        QCOMPARE(int(e->port), port);
    }
}

void TestFleetMessages::settings_file_data() {
    QTest::addColumn<QByteArray>("fleet"); // the [fleet] section's lines
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("refusal"); // its start; empty: usable or not configured
    QTest::newRow("no server") << QByteArray("name=a1\n") << false << "";
    QTest::newRow("usable") << QByteArray("server=127.0.0.1:6379\nname=a1\n") << true << "";
    // A value QSettings cannot read refuses the settings; it must not end the program.
    QTest::newRow("server unreadable")
        << QByteArray("server=@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)\n") << true
        << "[fleet] holds a value that cannot be read";
    QTest::newRow("name unreadable")
        << QByteArray(
               "server=127.0.0.1:6379\nname=@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)\n")
        << true << "[fleet] holds a value that cannot be read";
}

void TestFleetMessages::settings_file() {
    QFETCH(QByteArray, fleet);
    QFETCH(bool, configured);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QFile file(dir.filePath("settings.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[fleet]\n" + fleet);
    file.close();
    const FleetSettings s = load_fleet_settings(file.fileName());
    QCOMPARE(s.configured, configured);
    QVERIFY2(refusal.isEmpty() ? s.refusal.isEmpty() : s.refusal.startsWith(refusal),
             qPrintable(s.refusal));
}

QTEST_APPLESS_MAIN(TestFleetMessages)
#include "test_fleet_messages.moc"
