#include "fleet/fleet_client.h"
#include "fleet/fleet_watch.h"
#include "tests/support/redis_server.h"
#include "tests/support/waiting.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

constexpr auto never = std::chrono::hours(1);

RedisEndpoint endpoint_of(const RedisServer& server, const QString& password = {}) {
    RedisEndpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = server.port();
    e.password = password;
    return e;
}

// One arm's link and client.
struct Arm {
    RedisLink link;
    FleetClient client;
    Arm(const RedisServer& server, const QByteArray& name) : client(link, name) {
        const QString why = link.open(endpoint_of(server));
        if (!why.isEmpty())
            qWarning() << why;
        client.ensure_group();
    }
};

} // namespace

class TestFleetClient : public QObject {
    Q_OBJECT
private slots:
    void each_order_goes_to_one_arm();
    void pending_orders_survive_and_are_claimed();
    void entry_that_is_not_an_order_is_filed();
    void password_data();
    void password();
    void state_expires_unless_refreshed();
    void server_gone_and_back();
};

void TestFleetClient::each_order_goes_to_one_arm() {
    RedisServer server;
    QVERIFY(server.started());
    Arm tool(server, "tool");
    for (int i = 0; i < 4; ++i)
        QVERIFY(tool.client.submit("一帆风顺", QString::number(i), 0));
    Arm a(server, "a"), b(server, "b");
    QSet<QByteArray> seen;
    for (Arm* arm : {&a, &b, &a, &b}) {
        const TakenEntry t = arm->client.take(never, 10ms);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QVERIFY(t.entry);
        QVERIFY(!seen.contains(t.entry->id));
        seen.insert(t.entry->id);
        QCOMPARE(arm->client.acknowledge(t.entry->id), QString());
    }
    QVERIFY(!a.client.take(never, 10ms).entry);
    QCOMPARE(a.client.counts()->second, 0LL);
}

void TestFleetClient::pending_orders_survive_and_are_claimed() {
    RedisServer server;
    QVERIFY(server.started());
    QByteArray id;
    {
        Arm a(server, "a");
        QVERIFY(a.client.submit("一帆风顺", "万事如意", 0));
        const TakenEntry t = a.client.take(never, 10ms);
        QVERIFY(t.entry);
        id = t.entry->id;
    } // arm a dies holding it
    Arm b(server, "b");
    // Not yet silent past the bound: b gets nothing.
    QVERIFY(!b.client.take(never, 10ms).entry);
    // a restarts: its own pending order comes back to it first.
    Arm a(server, "a");
    TakenEntry again = a.client.take(never, 10ms);
    QVERIFY(again.entry);
    QCOMPARE(again.entry->id, id);
    QVERIFY(!again.claimed);
    QCOMPARE(*a.client.keep(id), true);
    // Silent past the bound (here: any idle time): b claims it, and a learns it is no longer its.
    const TakenEntry claimed = b.client.take(0ms, 10ms);
    QVERIFY(claimed.entry);
    QCOMPARE(claimed.entry->id, id);
    QVERIFY(claimed.claimed);
    QCOMPARE(*a.client.keep(id), false);
    QCOMPARE(*b.client.keep(id), true);
    QCOMPARE(b.client.acknowledge(id), QString());
    QCOMPARE(*b.client.keep(id), false);
}

void TestFleetClient::entry_that_is_not_an_order_is_filed() {
    RedisServer server;
    QVERIFY(server.started());
    Arm a(server, "a");
    QVERIFY(!a.link.command({"XADD", "rozo:orders", "*", "temperature", "21"}).failed());
    const TakenEntry t = a.client.take(never, 10ms);
    QVERIFY(t.entry);
    TypedCoupletLimits limits;
    const Parsed<FleetOrder> order = decode_order(t.entry->id, t.entry->fields, limits);
    QVERIFY(!order);
    QCOMPARE(a.client.refuse(*t.entry, order.error()), QString());
    QCOMPARE(a.client.counts()->second, 0LL);
    const RedisReply filed = a.link.command({"XRANGE", "rozo:orders:refused", "-", "+"});
    QCOMPARE(filed.elements.size(), size_t(1));
    const std::vector<RedisReply>& fields = filed.elements[0].elements[1].elements;
    QCOMPARE(fields[1].text, t.entry->id);
    QVERIFY(fields[5].text.startsWith("the entry is not an order"));
}

void TestFleetClient::password_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("right") << "s3cret-Pa55"
                           << "";
    QTest::newRow("wrong") << "guess-Pa55"
                           << "refused the password";
    QTest::newRow("none") << ""
                          << "does not answer";
}

void TestFleetClient::password() {
    QFETCH(QString, given);
    QFETCH(QString, refusal);
    RedisServer server(QStringLiteral("s3cret-Pa55"));
    QVERIFY(server.started());
    RedisLink link;
    const QString why = link.open(endpoint_of(server, given));
    QVERIFY2(refusal.isEmpty() ? why.isEmpty() : why.contains(refusal), qPrintable(why));
    QVERIFY(!why.contains("Pa55"));
    QCOMPARE(link.is_open(), refusal.isEmpty());
}

void TestFleetClient::state_expires_unless_refreshed() {
    RedisServer server;
    QVERIFY(server.started());
    Arm a(server, "a"), b(server, "b");
    ArmStatus s;
    s.name = "a";
    s.activity = ArmStatus::Activity::waiting_for_paper;
    QCOMPARE(a.client.publish(s, never), QString());
    s.name = "b";
    QCOMPARE(b.client.publish(s, 50ms), QString());
    QVERIFY(wait_until([&] { return a.client.arms()->size() == 1; }, 10000));
    QCOMPARE(a.client.arms()->front().name, QStringLiteral("a"));
    // b is still known, so the watch shows it offline.
    QSet<QString> seen;
    const Parsed<QStringList> known = a.client.known_arms();
    QVERIFY(known);
    for (const QString& name : *known)
        seen.insert(name);
    const FleetView view = fleet_view(*a.client.arms(), seen, {0, 0});
    QCOMPARE(view.arms.size(), size_t(2));
    QCOMPARE(describe_activity(view.arms[1]), QStringLiteral("离线"));
    QVERIFY(fleet_table(view).contains(QStringLiteral("2 arms (0 writing, 1 offline)")));
}

void TestFleetClient::server_gone_and_back() {
    RedisServer server;
    QVERIFY(server.started());
    Arm a(server, "a");
    server.kill();
    QVERIFY(a.client.counts().error().size() > 0);
    QVERIFY(!a.link.is_open());
    QVERIFY(server.restart());
    QCOMPARE(a.link.open(endpoint_of(server)), QString());
    QCOMPARE(a.client.ensure_group(), QString());
}

QTEST_GUILESS_MAIN(TestFleetClient)
#include "test_fleet_client.moc"
