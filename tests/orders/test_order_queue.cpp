#include "orders/order_queue.h"

#include <QtTest>

namespace {

QString ids(const OrderQueue& queue) {
    QStringList out;
    for (const Order& o : queue.orders())
        out << o.id + (o.held ? "h" : "");
    return out.join(' ');
}

} // namespace

class TestOrderQueue : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void ids_never_reused();
};

void TestOrderQueue::operations_data() {
    QTest::addColumn<QStringList>("steps"); // "move 3 0", "remove 2", "hold 1", "release 1"
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("first_ready");
    QTest::newRow("as added") << QStringList{} << "1 2 3"
                              << "1";
    QTest::newRow("move to the front") << QStringList{"move 3 0"} << "3 1 2"
                                       << "3";
    QTest::newRow("move past the end clamps") << QStringList{"move 1 9"} << "2 3 1"
                                              << "2";
    QTest::newRow("held passed over") << QStringList{"hold 1", "hold 2"} << "1h 2h 3"
                                      << "3";
    QTest::newRow("all held: none ready") << QStringList{"hold 1", "hold 2", "hold 3"} << "1h 2h 3h"
                                          << "";
    QTest::newRow("released again") << QStringList{"hold 1", "release 1"} << "1 2 3"
                                    << "1";
    QTest::newRow("removed") << QStringList{"remove 1", "remove 9"} << "2 3"
                             << "2";
}

void TestOrderQueue::operations() {
    QFETCH(QStringList, steps);
    QFETCH(QString, queue);
    QFETCH(QString, first_ready);
    OrderQueue q;
    for (int i = 0; i < 3; ++i)
        q.add(QStringLiteral("上"), QStringLiteral("下"));
    for (const QString& step : steps) {
        const QStringList w = step.split(' ');
        if (w[0] == "move")
            QVERIFY(q.move(w[1], w[2].toInt()));
        else if (w[0] == "remove")
            QCOMPARE(q.remove(w[1]), w[1] != "9");
        else
            QVERIFY(q.set_held(w[1], w[0] == "hold"));
    }
    QCOMPARE(ids(q), queue);
    QCOMPARE(q.first_ready() ? q.first_ready()->id : QString(), first_ready);
}

void TestOrderQueue::ids_never_reused() {
    OrderQueue q;
    q.add_order(Order{"2", "a", "b", false, {}});
    QCOMPARE(q.add("c", "d"), QStringLiteral("1"));
    QCOMPARE(q.add("c", "d"), QStringLiteral("3")); // 2 is taken
    q.remove("3");
    QCOMPARE(q.add("c", "d"), QStringLiteral("4"));
    QVERIFY(!q.add_order(Order{"1", "x", "y", false, {}}));
    QVERIFY(!q.add_order(Order{"", "x", "y", false, {}}));
}

QTEST_APPLESS_MAIN(TestOrderQueue)
#include "test_order_queue.moc"
