// Sending packets through the shared port, with a pty standing in for the arm.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "link/arm_state.h"
#include "link/frame_codec.h"
#include "link/link_commands.h"
#include "link/tx_packet.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/pty_peer.h"
#include "tests/support/waiting.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A path-points packet of 18 points (242 bytes on the wire) whose first
// coordinate bytes carry `sender` and `number`, so the peer can tell frames apart.
std::vector<int> numbered_packet(int sender, int number) {
    std::vector<int> packet(238 + 1, 0);
    packet[0] = 238;
    packet[1] = 70;
    packet[2] = 4;
    packet[3] = 18;
    packet[4] = sender;
    packet[5] = number >> 8;
    packet[6] = number & 0xFF;
    return packet;
}

struct Parsed {
    int sender, number;
};

// Cuts the bytes the peer read into frames; fails on anything that is not a
// whole frame with a matching checksum.
bool parse_stream(const QByteArray& stream, std::vector<Parsed>* frames) {
    int at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < 4 || static_cast<quint8>(stream[at]) != 0xBB ||
            static_cast<quint8>(stream[at + 1]) != 0xBB)
            return false;
        const int size = static_cast<quint8>(stream[at + 2]) + 4;
        const QByteArray frame = stream.mid(at, size);
        if (frame.size() != size || !frame_checksum_matches(frame))
            return false;
        frames->push_back({static_cast<quint8>(frame[6]),
                           (static_cast<quint8>(frame[7]) << 8) | static_cast<quint8>(frame[8])});
        at += size;
    }
    return true;
}

} // namespace

class TestTxPacket : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void no_port_gives_no_result();
    void sends_a_whole_frame();
    void frame_size_limit();
    void closed_port_fails_and_logs();
    void value_outside_a_byte_closes_the_port();
    void control_signal_needs_the_link();
    void full_output_buffer_waits_then_every_frame_arrives();
    void failed_write_closes_the_port_data();
    void failed_write_closes_the_port();
    void concurrent_senders_never_interleave();
    void port_is_held_for_this_program_alone();
    void close_wakes_a_waiter_data();
    void close_wakes_a_waiter();
    void every_close_returns_once_the_port_is_released();

private:
    QByteArray log_text() const;
    std::unique_ptr<PtyPeer> peer;
    std::shared_ptr<SerialPort> port;
};

void TestTxPacket::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestTxPacket::init() {
    arm_state().reset();
    peer = std::make_unique<PtyPeer>();
    port = std::make_shared<SerialPort>();
    port->open(peer->device());
}

void TestTxPacket::cleanup() {
    arm_state().reset();
    port.reset();
    peer.reset();
}

QByteArray TestTxPacket::log_text() const {
    QFile file("test.log");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void TestTxPacket::no_port_gives_no_result() {
    QCOMPARE(TxPacket(version_query_packet()), TxResult::no_port);
    QVERIFY(tx_result_text(TxResult::no_port).isEmpty());
}

void TestTxPacket::sends_a_whole_frame() {
    arm_state().set_sers(port);
    QCOMPARE(TxPacket(link_command_packet(LinkState::connect)), TxResult::sent);
    QCOMPARE(tx_result_text(TxResult::sent), QStringLiteral("指令发送成功"));
    QCOMPARE(peer->read(2000, 7).toHex(' '), QByteArray("bb bb 03 00 01 01 fe"));
}

void TestTxPacket::frame_size_limit() {
    arm_state().set_sers(port);
    std::vector<int> largest(252, 0x11);
    largest[0] = 251;
    QCOMPARE(TxPacket(largest), TxResult::sent);
    QCOMPARE(peer->read(2000, 255).size(), 255);

    std::vector<int> too_long(253, 0x11);
    too_long[0] = 252;
    QCOMPARE(TxPacket(too_long), TxResult::packet_error);
    QCOMPARE(tx_result_text(TxResult::packet_error), QStringLiteral("指令包错误"));
    QVERIFY(peer->read(200).isEmpty());
    QVERIFY(port->is_open());
}

void TestTxPacket::closed_port_fails_and_logs() {
    arm_state().set_sers(port);
    port->close();
    QCOMPARE(TxPacket(version_query_packet()), TxResult::send_failed);
    QCOMPARE(tx_result_text(TxResult::send_failed), QStringLiteral("发送指令失败"));
    QVERIFY(log_text().contains("the serial port is not open"));
    // The closed port stays the shared handle: every later send fails too.
    QCOMPARE(TxPacket(version_query_packet()), TxResult::send_failed);
}

void TestTxPacket::value_outside_a_byte_closes_the_port() {
    MessageRecorder messages;
    NoticeRecorder notices;
    arm_state().set_sers(port);
    QCOMPARE(TxPacket({3, 67, 3, 300}), TxResult::send_failed);
    QCOMPARE(notices.names(), QStringList{"packet value out of range"});
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!port->is_open());
    QVERIFY(peer->read(200).isEmpty());
}

void TestTxPacket::control_signal_needs_the_link() {
    arm_state().set_sers(port);
    set_control_signal(ControlSignal::finish);
    QVERIFY(!port->is_open());
    QVERIFY(peer->read(200).isEmpty());

    port->open(peer->device());
    arm_state().ping_flag = true;
    set_control_signal(ControlSignal::finish);
    QCOMPARE(peer->read(2000, 7).toHex(' '), QByteArray("bb bb 03 41 03 05 b7"));
    QVERIFY(port->is_open());
}

void TestTxPacket::full_output_buffer_waits_then_every_frame_arrives() {
    arm_state().set_sers(port);
    // Far more than a pty's buffer holds: the sender must wait for the peer.
    const int count = 400;
    std::atomic<long> sender{0};
    std::future<int> sent = std::async(std::launch::async, [&] {
        sender = current_thread_id();
        int ok = 0;
        for (int i = 0; i < count; ++i)
            ok += TxPacket(numbered_packet(1, i)) == TxResult::sent;
        return ok;
    });
    // The peer reads nothing meanwhile: the sender comes to wait on the full line.
    QVERIFY(wait_until([&] { return sender && thread_waits_in_poll(sender); }, 10000));
    QVERIFY(sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready);
    const QByteArray stream = peer->read(10000, count * 242);
    QCOMPARE(sent.get(), count);
    std::vector<Parsed> frames;
    QVERIFY(parse_stream(stream, &frames));
    QCOMPARE(static_cast<int>(frames.size()), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(frames[i].number, i);
    QVERIFY(port->is_open());
}

void TestTxPacket::failed_write_closes_the_port_data() {
    QTest::addColumn<bool>("hang_up");
    QTest::addColumn<int>("min_ms"); // the failing send's time by the wait clock
    QTest::addColumn<int>("max_ms"); // (not included)
    QTest::addColumn<QString>("logged");
    // The port takes nothing for the whole bound of 3 s, passed on the wait
    // clock: a bound kept by another clock would end a bound later.
    QTest::newRow("peer stops reading for good")
        << false << send_bound_ms << 2 * send_bound_ms << "took only";
    // Without waiting out the bound.
    QTest::newRow("line hung up") << true << 0 << send_bound_ms << "serial write failed";
}

void TestTxPacket::failed_write_closes_the_port() {
    using std::chrono::milliseconds;
    QFETCH(bool, hang_up);
    QFETCH(int, min_ms);
    QFETCH(int, max_ms);
    QFETCH(QString, logged);
    const wait_clock::ResetOnExit reset_clock;
    arm_state().set_sers(port);
    if (hang_up)
        peer->hang_up();
    std::atomic<long> sender{0};
    std::future<std::pair<TxResult, qint64>> sending = std::async(std::launch::async, [&] {
        sender = current_thread_id();
        TxResult result = TxResult::sent;
        milliseconds began{0};
        for (int i = 0; i < 1000 && result == TxResult::sent; ++i) {
            began = wait_clock::now();
            result = TxPacket(numbered_packet(1, i));
        }
        return std::make_pair(result, qint64((wait_clock::now() - began).count()));
    });
    const auto ended = [&] {
        return sending.wait_for(milliseconds(0)) == std::future_status::ready;
    };
    if (!hang_up) {
        // Once a send waits on the full line, the bound is passed.
        QVERIFY(
            wait_until([&] { return ended() || (sender && thread_waits_in_poll(sender)); }, 10000));
        wait_clock::advance(milliseconds(send_bound_ms));
    }
    QVERIFY(wait_until(ended, 10000));
    const auto [result, failed_after] = sending.get();
    QCOMPARE(result, TxResult::send_failed);
    QVERIFY2(failed_after >= min_ms && failed_after < max_ms,
             qPrintable(QString::number(failed_after)));
    QVERIFY(!port->is_open());
    QVERIFY(log_text().contains(logged.toUtf8()));
    // Every later send fails at once, without waiting again.
    const milliseconds again = wait_clock::now();
    QCOMPARE(TxPacket(version_query_packet()), TxResult::send_failed);
    QVERIFY((wait_clock::now() - again).count() < send_bound_ms);
}

void TestTxPacket::concurrent_senders_never_interleave() {
    arm_state().set_sers(port);
    const int count = 150;
    const auto sender = [](int id) {
        return std::async(std::launch::async, [id] {
            for (int i = 0; i < count; ++i)
                TxPacket(numbered_packet(id, i));
        });
    };
    std::future<void> a = sender(1), b = sender(2), c = sender(3);
    const QByteArray stream = peer->read(15000, 3 * count * 242);
    a.get();
    b.get();
    c.get();
    std::vector<Parsed> frames;
    QVERIFY(parse_stream(stream, &frames));
    QCOMPARE(static_cast<int>(frames.size()), 3 * count);
    int next[4] = {0, 0, 0, 0};
    for (const Parsed& f : frames) {
        QVERIFY(f.sender >= 1 && f.sender <= 3);
        QCOMPARE(f.number, next[f.sender]++);
    }
}

void TestTxPacket::port_is_held_for_this_program_alone() {
    // A program that takes no lock is kept out too (root may still open it,
    // but sees the port marked exclusive).
    const int other = ::open(peer->device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (other >= 0) {
        int exclusive = 0;
        QCOMPARE(::ioctl(other, TIOCGEXCL, &exclusive), 0);
        ::close(other);
        QCOMPARE(exclusive, 1);
    } else {
        QCOMPARE(errno, EBUSY);
    }
    // A second port of ours is refused.
    SerialPort second;
    QVERIFY_EXCEPTION_THROWN(second.open(peer->device()), SerialPortError);
    // Closed, the port can be opened again.
    port->close();
    second.open(peer->device());
    QVERIFY(second.is_open());
}

void TestTxPacket::close_wakes_a_waiter_data() {
    QTest::addColumn<bool>("writer");
    QTest::newRow("reader waiting for bytes") << false;
    QTest::newRow("writer waiting for a full line") << true;
}

void TestTxPacket::close_wakes_a_waiter() {
    QFETCH(bool, writer);
    if (writer)
        peer->fill_line();
    std::atomic<long> waiter{0};
    std::future<QString> ended = std::async(std::launch::async, [&] {
        waiter = current_thread_id();
        try {
            if (writer)
                port->write_all(QByteArray(242, '\x11'), 600000);
            else
                return QString(port->wait_readable(600000) ? "readable" : "woken");
        } catch (const SerialPortError& e) {
            return QString::fromStdString(e.what());
        }
        return QString("written");
    });
    QVERIFY(wait_until([&] { return waiter && thread_waits_in_poll(waiter); }, 5000));
    port->close(); // returns once the waiter has let go of the handle
    // Woken by the close, long before the wait's own bound.
    QVERIFY(ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    QCOMPARE(ended.get(),
             writer ? QString("the serial port was closed during a write") : QString("woken"));
}

void TestTxPacket::every_close_returns_once_the_port_is_released() {
    // Two threads close at once while a reader waits (a lost link meeting a
    // disconnect): neither may return while the device is still held.
    for (int round = 0; round < 100; ++round) {
        if (!port->is_open())
            port->open(peer->device());
        std::atomic<bool> waiting{false}, go{false};
        std::future<void> reader = std::async(std::launch::async, [&] {
            waiting = true;
            try {
                port->wait_readable(20000);
            } catch (const SerialPortError&) {
            }
        });
        std::mutex reopening;
        const auto closer = [&] {
            while (!go) {
            }
            port->close();
            // One at a time; throws "in use" while a close still holds the device.
            const std::lock_guard<std::mutex> lock(reopening);
            SerialPort again;
            again.open(peer->device());
        };
        QVERIFY(wait_until([&] { return waiting.load(); }, 2000));
        QThread::usleep(200);
        std::future<void> a = std::async(std::launch::async, closer);
        std::future<void> b = std::async(std::launch::async, closer);
        go = true;
        try {
            a.get();
            b.get();
        } catch (const SerialPortError& e) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(e.what())));
        }
        reader.get();
    }
}

QTEST_GUILESS_MAIN(TestTxPacket)
#include "test_tx_packet.moc"
