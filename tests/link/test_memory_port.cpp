// The in-memory port keeps the device port's contract: each case runs on the
// device port over a pty and on the memory port, with the test as the far end
// (it sends, reads back, stalls the line or fails it), both opened through
// open_serial_port.
#include "tests/support/memory_port.h"
#include "tests/support/pty_peer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <future>

namespace {

// The far end of a port and how the controller's side opens it.
class FarEnd {
public:
    virtual ~FarEnd() = default;
    virtual std::shared_ptr<SerialPort> open() = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // What the controller wrote, once `count` bytes are in (2 s at most).
    virtual QByteArray received(int count) = 0;
    virtual void stall() = 0; // the line takes nothing more
    virtual void fail() = 0;  // the line goes away
};

class PtyEnd final : public FarEnd {
public:
    std::shared_ptr<SerialPort> open() override { return open_serial_port(peer.device()); }
    void send(const QByteArray& bytes) override { peer.write(bytes); }
    QByteArray received(int count) override { return peer.read(2000, count); }
    void stall() override { peer.fill_line(); }
    void fail() override { peer.hang_up(); }

private:
    PtyPeer peer;
};

class MemoryEnd final : public FarEnd {
public:
    MemoryEnd() { opener.add(QStringLiteral("arm"), port); }
    std::shared_ptr<SerialPort> open() override { return open_serial_port(QStringLiteral("arm")); }
    void send(const QByteArray& bytes) override { port->feed(bytes); }
    QByteArray received(int count) override {
        port->wait_written([&](const QByteArray& all) { return all.size() >= count; }, 2000);
        return port->written();
    }
    void stall() override { port->set_stalled(true); }
    void fail() override { port->fail(QStringLiteral("the serial line was hung up")); }

private:
    MemoryPortOpener opener;
    std::shared_ptr<MemoryPort> port = std::make_shared<MemoryPort>();
};

std::unique_ptr<FarEnd> far_end(const QString& kind) {
    if (kind == "memory")
        return std::make_unique<MemoryEnd>();
    return std::make_unique<PtyEnd>();
}

// Waits (without serving events) until `port` has `count` bytes waiting.
bool bytes_arrive(SerialPort& port, int count) {
    QElapsedTimer clock;
    clock.start();
    while (port.bytes_waiting() < count) {
        if (clock.elapsed() > 2000)
            return false;
        port.wait_readable(100);
    }
    return true;
}

template <typename Step> QString failure_of(Step&& step) {
    try {
        step();
    } catch (const SerialPortError& e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

} // namespace

class TestMemoryPort : public QObject {
    Q_OBJECT
private slots:
    void fed_bytes_are_read_data() { add_kinds(); }
    void fed_bytes_are_read();
    void written_bytes_are_read_back_data() { add_kinds(); }
    void written_bytes_are_read_back();
    void discard_drops_earlier_input_data() { add_kinds(); }
    void discard_drops_earlier_input();
    void wait_without_input_times_out_data() { add_kinds(); }
    void wait_without_input_times_out();
    void stalled_line_fails_the_write_at_its_bound_data() { add_kinds(); }
    void stalled_line_fails_the_write_at_its_bound();
    void failed_line_wakes_the_reader_and_throws_data() { add_kinds(); }
    void failed_line_wakes_the_reader_and_throws();
    void close_wakes_a_waiting_reader_data() { add_kinds(); }
    void close_wakes_a_waiting_reader();
    void closed_port_refuses_every_operation_data() { add_kinds(); }
    void closed_port_refuses_every_operation();
    void memory_port_answers_each_write_and_can_refuse_to_open();

private:
    static void add_kinds() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("device port on a pty") << "device";
        QTest::newRow("memory port") << "memory";
    }
};

void TestMemoryPort::fed_bytes_are_read() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    QVERIFY(port->is_open());
    end->send("\xBB\xBB\x03");
    QVERIFY(port->wait_readable(2000));
    QVERIFY(bytes_arrive(*port, 3));
    QCOMPARE(port->bytes_waiting(), 3);
    QCOMPARE(port->read(2), QByteArray("\xBB\xBB"));
    QCOMPARE(port->read(10), QByteArray("\x03"));
    QCOMPARE(port->read(10), QByteArray());
    QCOMPARE(port->bytes_waiting(), 0);
}

void TestMemoryPort::written_bytes_are_read_back() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    QByteArray block;
    for (int i = 0; i < 300; ++i)
        block.append(static_cast<char>(i));
    port->write_all(block, 1000);
    port->write_all("\x01\x02", 1000);
    QCOMPARE(end->received(302), block + "\x01\x02");
}

void TestMemoryPort::discard_drops_earlier_input() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    end->send("old");
    QVERIFY(bytes_arrive(*port, 3));
    port->discard_input();
    QCOMPARE(port->bytes_waiting(), 0);
    end->send("new");
    QVERIFY(bytes_arrive(*port, 3));
    QCOMPARE(port->read(10), QByteArray("new"));
}

void TestMemoryPort::wait_without_input_times_out() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port->wait_readable(150));
    QVERIFY2(clock.elapsed() >= 140 && clock.elapsed() < 1000,
             qPrintable(QString::number(clock.elapsed())));
}

void TestMemoryPort::stalled_line_fails_the_write_at_its_bound() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    end->stall();
    QElapsedTimer clock;
    clock.start();
    const QString failure = failure_of([&] { port->write_all(QByteArray(64, 'x'), 300); });
    QCOMPARE(failure, QStringLiteral("the serial port took only 0 of 64 bytes in 300 ms"));
    QVERIFY2(clock.elapsed() >= 290 && clock.elapsed() < 2000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(port->is_open());
}

void TestMemoryPort::failed_line_wakes_the_reader_and_throws() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    std::future<bool> woken =
        std::async(std::launch::async, [&] { return port->wait_readable(5000); });
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    end->fail();
    QVERIFY(woken.get());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The device port's text depends on how the line went (an error or a hang-up).
    QVERIFY(!failure_of([&] { port->bytes_waiting(); }).isEmpty());
    QVERIFY(!failure_of([&] { port->write_all("x", 100); }).isEmpty());
}

void TestMemoryPort::close_wakes_a_waiting_reader() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    std::future<bool> woken =
        std::async(std::launch::async, [&] { return port->wait_readable(5000); });
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    port->close();
    QVERIFY(!woken.get());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!port->is_open());
}

void TestMemoryPort::closed_port_refuses_every_operation() {
    QFETCH(QString, kind);
    auto end = far_end(kind);
    auto port = end->open();
    port->close();
    const QString closed = QStringLiteral("the serial port is not open");
    QCOMPARE(failure_of([&] { port->bytes_waiting(); }), closed);
    QCOMPARE(failure_of([&] { port->read(1); }), closed);
    QCOMPARE(failure_of([&] { port->write_all("x", 100); }), closed);
    QCOMPARE(failure_of([&] { port->wait_readable(100); }), closed);
    QCOMPARE(failure_of([&] { port->discard_input(); }), closed);
    port->close(); // a second close is harmless
}

void TestMemoryPort::memory_port_answers_each_write_and_can_refuse_to_open() {
    MemoryPortOpener opener;
    auto arm = std::make_shared<MemoryPort>();
    opener.add("arm", arm);
    // The far end answers each block as it is written, on the writer's thread.
    arm->set_responder([&](const QByteArray& block) { arm->feed("ack " + block); });
    auto port = open_serial_port("arm");
    QCOMPARE(port.get(), static_cast<SerialPort*>(arm.get()));
    QCOMPARE(port->name(), QStringLiteral("arm"));
    port->write_all("one", 100);
    QCOMPARE(port->read(100), QByteArray("ack one"));
    QCOMPARE(arm->writes().size(), 1);
    QCOMPARE(arm->writes().first().bytes, QByteArray("one"));
    // A name no test added opens a fresh memory port.
    auto other = open_serial_port("ttyUSB7");
    QCOMPARE(other.get(), static_cast<SerialPort*>(opener.port("ttyUSB7").get()));
    arm->refuse_open("cannot open /dev/arm: No such file or directory");
    QCOMPARE(failure_of([] { open_serial_port("arm"); }),
             QStringLiteral("cannot open /dev/arm: No such file or directory"));
}

QTEST_GUILESS_MAIN(TestMemoryPort)
#include "test_memory_port.moc"
