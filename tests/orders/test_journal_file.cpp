#include "orders/journal_file.h"
#include "orders/order_journal.h"
#include "orders/orders_book.h"

#include <QtTest>

namespace {

OrdersState sample(qint64 sequence, int character) {
    OrdersState s;
    s.queue.add(QStringLiteral("一帆风顺年年好"), QStringLiteral("万事如意步步高"));
    s.queue.add(
        QStringLiteral("春风得意"), QStringLiteral("马到成功"),
        OrderSet{QStringLiteral("吉星高照"), 80, QStringLiteral("张先生"), QStringLiteral("李四")});
    s.queue.set_held(QStringLiteral("2"), true);
    s.history.push_back(HistoryEntry{Order{"0", "上", "下", false, {}},
                                     QDateTime(QDate(2026, 5, 1), QTime(10, 15, 2, 113), Qt::UTC),
                                     81.5, QStringLiteral("history/0.png")});
    s.running = OrderProgress{"1", 1, character, 140.0 * character,
                              QDateTime(QDate(2026, 5, 1), QTime(10, 16, 0), Qt::UTC)};
    s.sequence = sequence;
    return s;
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

bool same(const OrdersState& a, const OrdersState& b) {
    return a.queue.orders() == b.queue.orders() && a.queue.next_number() == b.queue.next_number() &&
           a.history == b.history && a.running == b.running && a.sequence == b.sequence;
}

} // namespace

class TestJournalFile : public QObject {
    Q_OBJECT
private slots:
    void saved_state_reads_back();
    void damaged_copies_fall_back_data();
    void damaged_copies_fall_back();
    void book_keeps_the_state_when_the_write_fails();
    void journal_without_sets_reads_as_plain_couplets();
};

void TestJournalFile::saved_state_reads_back() {
    QTemporaryDir dir;
    const QString path = dir.filePath("orders.journal");
    QCOMPARE(save_journal_file(path, sample(1, 2)), QString());
    QCOMPARE(save_journal_file(path, sample(2, 3)), QString());
    const JournalLoad load = load_journal_file(path);
    QCOMPARE(load.from, path);
    QVERIFY(load.issues.isEmpty());
    QVERIFY(same(load.state, sample(2, 3)));
    QVERIFY(!QFile::exists(path + ".tmp"));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileDevice::Permissions());
}

void TestJournalFile::damaged_copies_fall_back_data() {
    // Three saves at sequences 1 2 3; then the files as a crash or a bad disk leave them.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("sequence"); // what is read back; 0 for nothing
    QTest::addColumn<int>("issues");
    QTest::newRow("untouched") << "" << 3 << 0;
    QTest::newRow("killed while writing the new copy (half a temp file)") << "tmp-half" << 3 << 1;
    QTest::newRow("killed between the two renames") << "between-renames" << 4 << 0;
    QTest::newRow("current copy truncated") << "current-half" << 2 << 1;
    QTest::newRow("current copy one byte flipped") << "current-flip" << 2 << 1;
    QTest::newRow("current copy gone, previous kept") << "current-gone" << 2 << 0;
    QTest::newRow("every copy damaged") << "all-damaged" << 0 << 3;
}

void TestJournalFile::damaged_copies_fall_back() {
    QFETCH(QString, damage);
    QFETCH(int, sequence);
    QFETCH(int, issues);
    QTemporaryDir dir;
    const QString path = dir.filePath("orders.journal");
    for (int s = 1; s <= 3; ++s)
        QCOMPARE(save_journal_file(path, sample(s, s)), QString());
    const QByteArray next = encode_journal(sample(4, 4));
    QFile current(path);
    QVERIFY(current.open(QIODevice::ReadOnly));
    const QByteArray bytes = current.readAll();
    current.close();
    if (damage == "tmp-half") {
        write_bytes(path + ".tmp", next.left(next.size() / 2));
    } else if (damage == "between-renames") {
        write_bytes(path + ".tmp", next);
        QVERIFY(QFile::remove(path + ".1"));
        QVERIFY(QFile::rename(path, path + ".1"));
    } else if (damage == "current-half") {
        write_bytes(path, bytes.left(bytes.size() - 10));
    } else if (damage == "current-flip") {
        QByteArray flipped = bytes;
        flipped[flipped.size() - 5] = flipped[flipped.size() - 5] ^ 0x01;
        write_bytes(path, flipped);
    } else if (damage == "current-gone") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "all-damaged") {
        write_bytes(path, "rozo-orders-journal 1\n");
        write_bytes(path + ".1", QByteArray());
        write_bytes(path + ".tmp", "{}");
    }
    const JournalLoad load = load_journal_file(path);
    QCOMPARE(load.issues.size(), issues + (sequence == 0 ? 1 : 0));
    if (sequence == 0) {
        QVERIFY(load.from.isEmpty());
        QVERIFY(load.state.queue.orders().empty());
        // The damaged copy is kept for the operator, not written over.
        QVERIFY(QFile::exists(path + ".damaged"));
        return;
    }
    QVERIFY(same(load.state, sample(sequence, sequence)));
    // The next save goes on from the copy read, and leaves it as the previous one.
    QCOMPARE(save_journal_file(path, sample(sequence + 1, 9)), QString());
    QVERIFY(same(load_journal_file(path).state, sample(sequence + 1, 9)));
}

void TestJournalFile::book_keeps_the_state_when_the_write_fails() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("journal");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/orders.journal";
    OrdersBook book(path);
    QCOMPARE(book.update([](OrdersState& s) { s.queue.add("上", "下"); }), QString());
    QCOMPARE(book.state().sequence, qint64(1));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (QFile(folder + "/probe").open(QIODevice::WriteOnly))
        QSKIP("the folder stays writable (running as root)");
    const QString why = book.update([](OrdersState& s) { s.queue.add("春", "秋"); });
    QVERIFY(why.contains(QStringLiteral("cannot create")));
    QCOMPARE(book.state().queue.orders().size(), size_t(1));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    OrdersBook again(path);
    QCOMPARE(again.state().queue.orders().size(), size_t(1));
}

void TestJournalFile::journal_without_sets_reads_as_plain_couplets() {
    // As journals were written before orders held a whole set.
    const QByteArray body =
        R"({"sequence":"4","next":"3","queue":[{"id":"2","upper":"春风得意","lower":"马到成功",)"
        R"("held":false}],"history":[{"order":{"id":"1","upper":"上","lower":"下","held":false},)"
        R"("finished":"","seconds":3,"preview":""}]})"
        "\n";
    const QByteArray bytes = "rozo-orders-journal 1\nsha256 " +
                             QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() +
                             "\n" + body;
    const Parsed<OrdersState> state = decode_journal(bytes);
    QVERIFY2(state, qPrintable(state.error()));
    QCOMPARE(state->queue.orders().size(), size_t(1));
    QVERIFY(state->queue.orders().front().set == OrderSet{});
    QCOMPARE(state->queue.orders().front().lower, QStringLiteral("马到成功"));
    QVERIFY(state->history.at(0).order.set == OrderSet{});
    // Written again, a plain order keeps the old form.
    QVERIFY(!encode_journal(*state).contains("scroll"));
}

QTEST_APPLESS_MAIN(TestJournalFile)
#include "test_journal_file.moc"
