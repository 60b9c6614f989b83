#include "base/wait_clock.h"
#include "fleet/fleet_worker.h"
#include "tests/support/redis_server.h"
#include "tests/support/waiting.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

FleetSettings settings_for(const RedisServer& server, const QString& name) {
    FleetSettings s;
    s.configured = true;
    s.endpoint.host = QStringLiteral("127.0.0.1");
    s.endpoint.port = server.port();
    s.name = name;
    s.claim_after = 1h;
    return s;
}

TypedCoupletLimits limits() {
    TypedCoupletLimits l;
    l.has_strokes = [](char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; };
    return l;
}

} // namespace

class TestFleetWorker : public QObject {
    Q_OBJECT
private slots:
    void backoff_doubles_to_its_bound();
    void order_written_across_a_server_restart();
};

void TestFleetWorker::backoff_doubles_to_its_bound() {
    std::chrono::milliseconds b{0};
    QList<long long> seen;
    for (int i = 0; i < 8; ++i)
        seen << (b = FleetWorker::next_backoff(b)).count();
    QCOMPARE(seen, (QList<long long>{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000}));
}

void TestFleetWorker::order_written_across_a_server_restart() {
    RedisServer server;
    QVERIFY(server.started());
    RedisLink tool_link;
    QCOMPARE(tool_link.open(settings_for(server, "tool").endpoint), QString());
    FleetClient tool(tool_link, "tool");
    QCOMPARE(tool.ensure_group(), QString());
    QVERIFY(!tool_link.command({"XADD", "rozo:orders", "*", "note", "hello"}).failed());
    const QByteArray id = *tool.submit(QStringLiteral("一帆风顺"), QStringLiteral("万事如意"), 1);

    FleetWorker worker(settings_for(server, "arm-1"), limits());
    // What the worker reports, received on this thread.
    std::vector<FleetWorker::Arrival> arrived;
    std::vector<bool> connection;
    QObject receiver;
    connect(&worker, &FleetWorker::orders_arrived, &receiver, [&] {
        for (FleetWorker::Arrival& a : worker.take_arrivals())
            arrived.push_back(a);
    });
    connect(&worker, &FleetWorker::connection_changed, &receiver,
            [&](bool up, const QString&) { connection.push_back(up); });
    worker.start();
    worker.set_ready(true);
    // The entry that is not an order is filed; the order comes.
    QVERIFY(wait_until([&] { return arrived.size() == 1; }, 10000));
    QCOMPARE(arrived[0].order.entry_id, id);
    QCOMPARE(tool_link.command({"XLEN", "rozo:orders:refused"}).integer, 1LL);
    worker.set_status(ArmStatus::Activity::writing, id, 3, 8);
    QVERIFY(wait_until(
        [&] {
            const auto arms = tool.arms();
            return arms && arms->size() == 1 && arms->front().written == 3;
        },
        10000));

    // The server goes away while the order is written; it is acknowledged once back.
    server.kill();
    QVERIFY(wait_until([&] { return !connection.empty() && !connection.back(); }, 10000));
    worker.order_written(id);
    worker.set_status(ArmStatus::Activity::idle, {}, 0, 0);
    QVERIFY(server.restart());
    QCOMPARE(tool_link.open(settings_for(server, "tool").endpoint), QString());
    {
        wait_clock::ResetOnExit reset;
        // Past whatever back-off the worker is in.
        wait_clock::advance(FleetWorker::longest_backoff);
        QVERIFY(wait_until([&] { return connection.back(); }, 10000));
    }
    QVERIFY(wait_until([&] { return tool.counts() && tool.counts()->second == 0; }, 10000));
    QCOMPARE(arrived.size(), size_t(1));
    worker.request_stop();
    QVERIFY(worker.wait(10000));
    // Stopping takes the arm offline at once.
    QVERIFY(tool.arms()->empty());
}

QTEST_GUILESS_MAIN(TestFleetWorker)
#include "test_fleet_worker.moc"
