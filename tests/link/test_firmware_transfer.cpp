// The firmware transfer on the wire to the arm simulator: the packets in
// order, each chunk after the arm acknowledged the one before, the image the
// arm received, and every way the arm can let a transfer down.
#include "base/wait_clock.h"
#include "link/firmware_transfer.h"
#include "tests/link/sim_link.h"
#include "tests/support/message_recorder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace fp = firmware_packets;

namespace {

const QString package = QStringLiteral("arm_server_V1.2.3_1001.zip");

QByteArray image_of(int size) {
    QByteArray bytes(size, '\0');
    quint32 x = 0x9E3779B9u;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QString write_image(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The transfer's own frames (functions 1, 2 and 3 with control 3).
QList<LoggedFrame> transfer_frames(const ArmsimProcess& sim) {
    QList<LoggedFrame> frames;
    for (const LoggedFrame& frame : sim.frames()) {
        const QString kind = frame.hex.mid(9, 5);
        if (kind == "01 03" || kind == "02 03" || kind == "03 03")
            frames << frame;
    }
    return frames;
}

// The device port, counting the looks at its state: the acknowledgement wait
// looks at each check, and nothing else in a transfer does, so a count that
// moves after the last chunk went out shows that the wait is under way.
class WatchedPort final : public SerialPort {
public:
    bool is_open() const override {
        ++looks;
        return SerialPort::is_open();
    }
    mutable std::atomic<int> looks{0};
};

// The device port, whose write of the transfer's `fail_at`-th frame (from 1)
// fails as a removed device's does; it counts the transfer's writes.
class FailingPort final : public SerialPort {
public:
    explicit FailingPort(int fail_at) : fail_at(fail_at) {}
    void write_all(const QByteArray& bytes, int timeout_ms) override {
        const bool transfer_frame = bytes.size() > 4 && quint8(bytes[4]) == 3 &&
                                    quint8(bytes[3]) >= 1 && quint8(bytes[3]) <= 3;
        if (transfer_frame && ++writes == fail_at)
            throw SerialPortError("write failed: the device is gone");
        SerialPort::write_all(bytes, timeout_ms);
    }
    const int fail_at;
    std::atomic<int> writes{0};
};

QByteArray bytes_of(const QString& hex) {
    return QByteArray::fromHex(hex.toLatin1());
}

struct Outcome {
    FirmwareTransferResult result;
    QList<int> progress;
    double seconds = 0;
};

// Runs the transfer on a worker thread, as the firmware worker does; `during`
// runs here meanwhile. Its time is taken on the wait clock, which is real
// time unless `during` moves that clock on.
Outcome transfer(SimLink& link, const QString& image, const QString& code = "1001",
                 const std::function<void(QThread&)>& during = {}) {
    Outcome outcome;
    FirmwareTransferOptions options;
    options.link_lost = &link.receiver->stop_request();
    options.on_progress = [&](int value) { outcome.progress << value; };
    const std::chrono::milliseconds started = wait_clock::now();
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { outcome.result = send_firmware_image(image, code, package, options); }));
    worker->start();
    if (during)
        during(*worker);
    wait_until([&] { return worker->isFinished(); }, 20000);
    outcome.seconds = (wait_clock::now() - started).count() / 1000.0;
    worker->wait();
    return outcome;
}

} // namespace

class TestFirmwareTransfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sends_the_image_data();
    void sends_the_image();
    void each_chunk_waits_for_the_acknowledgement();
    void arm_lets_the_transfer_down_data();
    void arm_lets_the_transfer_down();
    void failed_write_ends_the_transfer_data();
    void failed_write_ends_the_transfer();
    void refused_before_the_header_data();
    void refused_before_the_header();

private:
    std::unique_ptr<MessageRecorder> messages;
    QTemporaryDir dir;
};

void TestFirmwareTransfer::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
}

void TestFirmwareTransfer::cleanup() {
    messages.reset();
    arm_state().reset();
}

void TestFirmwareTransfer::sends_the_image_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("frame_sizes");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("worked example")
        << 1000 << QList<int>{250, 250, 250, 250, 45} << QList<int>{24, 48, 72, 96, 100};
    QTest::newRow("empty image") << 0 << QList<int>{} << QList<int>{};
    QTest::newRow("one full chunk") << 241 << QList<int>{250} << QList<int>{100};
    QTest::newRow("one byte more") << 242 << QList<int>{250, 10} << QList<int>{99, 100};
}

void TestFirmwareTransfer::sends_the_image() {
    QFETCH(int, size);
    QFETCH(QList<int>, frame_sizes);
    QFETCH(QList<int>, progress);
    const QString received = dir.filePath(QStringLiteral("received-%1.bin").arg(size));
    SimLink link({"--firmware-out", received});
    QVERIFY(link.started());
    link.open(true);
    const QByteArray image = image_of(size);
    const Outcome outcome = transfer(link, write_image(dir, "arm_5.bin", image));
    QVERIFY2(outcome.result.ok, qPrintable(outcome.result.failure.log_text));
    QCOMPARE(outcome.progress, progress);

    QVERIFY(wait_until([&] { return QFile::exists(received); }, 3000));
    QFile out(received);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), image);

    const QList<LoggedFrame> frames = transfer_frames(link.sim);
    QCOMPARE(frames.size(), frame_sizes.size() + 3);
    const QByteArray header = bytes_of(frames.front().hex);
    if (size == 1000)
        QCOMPARE(frames.front().hex,
                 QStringLiteral("BB BB 0F 01 03 00 00 00 05 00 00 03 E8 10 01 01 02 03 F5"));
    QCOMPARE(header.mid(9, 4).toHex().toUInt(nullptr, 16), uint(size));
    QByteArray carried;
    for (int k = 0; k < frame_sizes.size(); ++k) {
        const QByteArray data = bytes_of(frames[k + 1].hex);
        QCOMPARE(data.size(), frame_sizes[k]);
        QCOMPARE(data.mid(3, 2).toHex(), QByteArray("0203"));
        QCOMPARE(int(quint8(data[5])), data.size() - 9);
        QCOMPARE((quint8(data[6]) << 8) | quint8(data[7]), k + 1);
        carried += data.mid(8, data.size() - 9);
    }
    QCOMPARE(carried, image);
    QCOMPARE(frames[frames.size() - 2].hex, QStringLiteral("BB BB 05 02 03 00 00 00 FB"));
    QCOMPARE(frames.back().hex, QStringLiteral("BB BB 03 03 03 00 FA"));
}

void TestFirmwareTransfer::each_chunk_waits_for_the_acknowledgement() {
    // An arm that takes 0.3 s per chunk: nothing goes out before its answer,
    // and the end packet waits for the last one.
    SimLink link({"--ack-delay", "0.3"});
    QVERIFY(link.started());
    link.open(true);
    const Outcome outcome = transfer(link, write_image(dir, "arm_5.bin", image_of(600)));
    QVERIFY2(outcome.result.ok, qPrintable(outcome.result.failure.log_text));
    // The finish frame may still be on its way into the simulator's log.
    QVERIFY(wait_until([&] { return transfer_frames(link.sim).size() >= 6; }, 3000));
    const QList<LoggedFrame> frames = transfer_frames(link.sim);
    QCOMPARE(frames.size(), 6); // header, three chunks, end, finish
    for (int k = 2; k <= 4; ++k)
        QVERIFY2(frames[k].seconds - frames[k - 1].seconds >= 0.28,
                 qPrintable(QStringLiteral("frame %1 after %2 s")
                                .arg(k)
                                .arg(frames[k].seconds - frames[k - 1].seconds)));
    QVERIFY(frames[1].seconds - frames[0].seconds < 0.2); // the header is not acknowledged
}

void TestFirmwareTransfer::arm_lets_the_transfer_down_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("chunks_sent");
    QTest::addColumn<double>("at_least");
    QTest::addColumn<double>("at_most");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("bound_passed");
    const QString no_answer = "机械臂没有应答，固件发送中断";
    // The acknowledgement bound is 3 s, passed on the wait clock: chunk 2 goes
    // out about 0.05 s after chunk 1.
    QTest::newRow("status 1 holds the next chunk")
        << QStringList{"--nak-chunk", "2"} << 2 << 3.0 << 3.8 << no_answer << true;
    QTest::newRow("dropped acknowledgement")
        << QStringList{"--drop-ack", "3"} << 3 << 3.0 << 3.8 << no_answer << true;
    QTest::newRow("hang-up mid-transfer") << QStringList{"--hangup-at-chunk", "2"} << 2 << 0.0
                                          << 2.5 << "与机械臂连接中断，固件发送中断" << false;
}

void TestFirmwareTransfer::arm_lets_the_transfer_down() {
    QFETCH(QStringList, options);
    QFETCH(int, chunks_sent);
    QFETCH(double, at_least);
    QFETCH(double, at_most);
    QFETCH(QString, reason);
    QFETCH(bool, bound_passed);
    using namespace std::chrono_literals;
    SimLink link(options);
    QVERIFY(link.started());
    const auto port = std::make_shared<WatchedPort>();
    link.open(true, port);
    const wait_clock::ResetOnExit reset_clock;
    bool sent_in_time = false;
    bool running_under_the_bound = false;
    // Once the wait for the last chunk's answer is under way: well under its
    // bound the transfer waits on, past it it ends.
    const auto pass_the_bound = [&](QThread& worker) {
        sent_in_time =
            wait_until([&] { return transfer_frames(link.sim).size() == 1 + chunks_sent; }, 5000);
        const int looks = port->looks;
        sent_in_time = sent_in_time && wait_until([&] { return port->looks > looks; }, 5000);
        const std::chrono::milliseconds waiting_at = wait_clock::now();
        wait_clock::advance(waiting_at + 2500ms - wait_clock::now());
        QTest::qWait(100);
        running_under_the_bound = !worker.isFinished();
        wait_clock::advance(waiting_at + 3000ms - wait_clock::now());
    };
    const Outcome outcome =
        transfer(link, write_image(dir, "arm_5.bin", image_of(2000)), "1001",
                 bound_passed ? std::function<void(QThread&)>(pass_the_bound) : nullptr);
    if (bound_passed) {
        QVERIFY(sent_in_time);
        QVERIFY(running_under_the_bound);
    }
    QVERIFY(!outcome.result.ok);
    QCOMPARE(outcome.result.failure.operator_text, reason);
    QVERIFY2(outcome.seconds >= at_least && outcome.seconds <= at_most,
             qPrintable(QStringLiteral("ended after %1 s").arg(outcome.seconds)));
    QTest::qWait(200);
    const QList<LoggedFrame> frames = transfer_frames(link.sim);
    QCOMPARE(frames.size(), 1 + chunks_sent); // no further chunk, no end, no finish
    for (const LoggedFrame& frame : frames.mid(1))
        QCOMPARE(bytes_of(frame.hex).size(), 250);
}

void TestFirmwareTransfer::failed_write_ends_the_transfer_data() {
    QTest::addColumn<int>("fail_at"); // the transfer's frame whose write fails, from 1
    QTest::addColumn<QString>("packet");
    // 500 bytes: the header, three chunks, the end and the finish packet.
    QTest::newRow("header") << 1 << "the header";
    QTest::newRow("second chunk") << 3 << "chunk 2";
    QTest::newRow("end packet") << 5 << "the end packet";
    QTest::newRow("finish packet") << 6 << "the finish packet";
}

void TestFirmwareTransfer::failed_write_ends_the_transfer() {
    QFETCH(int, fail_at);
    QFETCH(QString, packet);
    SimLink link;
    QVERIFY(link.started());
    const auto port = std::make_shared<FailingPort>(fail_at);
    link.open(true, port);
    const Outcome outcome = transfer(link, write_image(dir, "arm_5.bin", image_of(500)));
    QVERIFY(!outcome.result.ok);
    QCOMPARE(outcome.result.failure.operator_text, QStringLiteral("发送指令失败，固件发送中断"));
    QVERIFY2(outcome.result.failure.log_text.contains(packet + " was not sent"),
             qPrintable(outcome.result.failure.log_text));
    QCOMPARE(port->writes.load(), fail_at); // nothing tried after the failed write
    // At once, not after an acknowledgement's bound.
    QVERIFY2(outcome.seconds < 2.5,
             qPrintable(QStringLiteral("ended after %1 s").arg(outcome.seconds)));
}

void TestFirmwareTransfer::refused_before_the_header_data() {
    QTest::addColumn<QString>("image_name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("version code 12") << "arm_5.bin"
                                     << "12"
                                     << "固件版本号格式不正确";
    QTest::newRow("no firmware number") << "arm.bin"
                                        << "1001"
                                        << "固件文件名中没有固件编号";
}

void TestFirmwareTransfer::refused_before_the_header() {
    QFETCH(QString, image_name);
    QFETCH(QString, code);
    QFETCH(QString, reason);
    SimLink link;
    QVERIFY(link.started());
    link.open(true);
    const Outcome outcome = transfer(link, write_image(dir, image_name, image_of(500)), code);
    QVERIFY(!outcome.result.ok);
    QCOMPARE(outcome.result.failure.operator_text, reason);
    QTest::qWait(200);
    QVERIFY(transfer_frames(link.sim).isEmpty());
    QVERIFY(messages->texts().isEmpty()); // the frame codec was never asked
}

QTEST_MAIN(TestFirmwareTransfer)
#include "test_firmware_transfer.moc"
