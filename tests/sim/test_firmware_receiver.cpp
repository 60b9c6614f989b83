// The simulated arm's side of a firmware transfer: the checks it makes on the
// header, the chunk numbers and the size, its answers, and the image it keeps.

#include "firmware_receiver.h"
#include "test_bytes.h"

#include <QtTest>

using armsim::Bytes;
using armsim::FirmwareReceiver;
using armsim::SimConfig;

namespace {

Bytes header(std::uint32_t size) {
    Bytes params{0, 0, 0, 5};
    for (int shift = 24; shift >= 0; shift -= 8)
        params.push_back(std::uint8_t(size >> shift));
    params.insert(params.end(), {0x10, 0x01, 1, 2, 3});
    return armsim::build_frame(1, 3, params);
}

Bytes chunk(int number, const QByteArray& bytes) {
    Bytes params{std::uint8_t(bytes.size())};
    armsim::append_counter(params, std::uint16_t(number));
    params.insert(params.end(), bytes.begin(), bytes.end());
    return armsim::build_frame(2, 3, params);
}

const Bytes end_packet = from_hex("BB BB 05 02 03 00 00 00 FB");
const Bytes finish_packet = from_hex("BB BB 03 03 03 00 FA");
const QString ack = "BB BB 03 02 03 00 FB";
const QString refused = "BB BB 03 02 03 01 FA";

QStringList replies(FirmwareReceiver& receiver) {
    QStringList hex;
    for (const Bytes& frame : receiver.take_replies())
        hex << hex_of(frame);
    return hex;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<armsim::Bytes>)

class TestFirmwareReceiver : public QObject {
    Q_OBJECT
private slots:
    void checks_the_transfer_data();
    void checks_the_transfer();
    void acknowledges_after_the_delay();
};

void TestFirmwareReceiver::checks_the_transfer_data() {
    QTest::addColumn<std::vector<Bytes>>("frames");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QByteArray>("image"); // null when no image is kept
    QTest::newRow("in order") << std::vector<Bytes>{header(3), chunk(1, "ab"), chunk(2, "c"),
                                                    end_packet, finish_packet}
                              << QStringList{ack, ack} << QByteArray("abc");
    QTest::newRow("empty image") << std::vector<Bytes>{header(0), end_packet, finish_packet}
                                 << QStringList{} << QByteArray("");
    QTest::newRow("a chunk number skipped")
        << std::vector<Bytes>{header(3), chunk(1, "ab"), chunk(3, "c"), end_packet, finish_packet}
        << QStringList{ack, refused} << QByteArray();
    QTest::newRow("a chunk sent twice")
        << std::vector<Bytes>{header(3), chunk(1, "ab"), chunk(1, "ab"), end_packet, finish_packet}
        << QStringList{ack, refused} << QByteArray();
    QTest::newRow("more bytes than the header announced")
        << std::vector<Bytes>{header(2), chunk(1, "abc"), end_packet, finish_packet}
        << QStringList{refused} << QByteArray();
    QTest::newRow("end short of the size")
        << std::vector<Bytes>{header(3), chunk(1, "ab"), end_packet, finish_packet}
        << QStringList{ack} << QByteArray();
    QTest::newRow("finish without the end packet")
        << std::vector<Bytes>{header(2), chunk(1, "ab"), finish_packet} << QStringList{ack}
        << QByteArray();
    QTest::newRow("a new header starts again")
        << std::vector<Bytes>{header(3),     chunk(1, "xy"), header(1),
                              chunk(1, "z"), end_packet,     finish_packet}
        << QStringList{ack, ack} << QByteArray("z");
}

void TestFirmwareReceiver::checks_the_transfer() {
    QFETCH(std::vector<Bytes>, frames);
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, image);
    FirmwareReceiver receiver{SimConfig{}};
    for (const Bytes& frame : frames)
        receiver.handle_frame(frame);
    QCOMPARE(replies(receiver), answers);
    const std::optional<Bytes> kept = receiver.take_image();
    QCOMPARE(kept.has_value(), !image.isNull());
    if (kept)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(kept->data()), int(kept->size())), image);
}

void TestFirmwareReceiver::acknowledges_after_the_delay() {
    SimConfig config;
    config.ack_delay = 0.2;
    FirmwareReceiver receiver(config);
    receiver.handle_frame(header(2));
    receiver.handle_frame(chunk(1, "ab"));
    QCOMPARE(replies(receiver), QStringList{});
    QCOMPARE(receiver.seconds_to_next_reply(), 0.2);
    receiver.tick(0.15);
    QCOMPARE(replies(receiver), QStringList{});
    receiver.tick(0.1);
    QCOMPARE(replies(receiver), QStringList{ack});
    QVERIFY(receiver.seconds_to_next_reply() < 0);
}

QTEST_APPLESS_MAIN(TestFirmwareReceiver)
#include "test_firmware_receiver.moc"
