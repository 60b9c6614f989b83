// Sending packets through the shared port, with a pty standing in for the arm.
#include "base/logging.h"
#include "link/arm_state.h"
#include "link/link_commands.h"
#include "link/tx_packet.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pty_peer.h"

#include <QFile>
#include <QtTest>

#include <memory>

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
    QCOMPARE(TxPacket(link_command_packet(1)), TxResult::sent);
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
    arm_state().set_sers(port);
    QCOMPARE(TxPacket({3, 67, 3, 300}), TxResult::send_failed);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("参数范围在0-255")});
    QVERIFY(!port->is_open());
    QVERIFY(peer->read(200).isEmpty());
}

void TestTxPacket::control_signal_needs_the_link() {
    arm_state().set_sers(port);
    set_control_signal(5);
    QVERIFY(!port->is_open());
    QVERIFY(peer->read(200).isEmpty());

    port->open(peer->device());
    arm_state().ping_flag = true;
    set_control_signal(5);
    QCOMPARE(peer->read(2000, 7).toHex(' '), QByteArray("bb bb 03 41 03 05 b7"));
    QVERIFY(port->is_open());
}

QTEST_GUILESS_MAIN(TestTxPacket)
#include "test_tx_packet.moc"
