// The firmware packets and their header fields, byte for byte.
#include "link/firmware_packets.h"
#include "link/frame_codec.h"

#include <QtTest>

namespace fp = firmware_packets;

namespace {
QString frame_hex(const std::vector<int>& packet) {
    const BuiltFrame frame = build_frame(packet);
    return frame.error == FrameError::none ? to_hex(frame.bytes) : QStringLiteral("unframed");
}
} // namespace

class TestFirmwarePackets : public QObject {
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void data_packets_data();
    void data_packets();
    void end_and_finish();
    void progress_data();
    void progress();
};

void TestFirmwarePackets::header_data() {
    QTest::addColumn<QString>("image");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("wire"); // the header frame, or empty when refused
    QTest::addColumn<QString>("refusal");

    const QString example = "arm_server_V1.2.3_1001.zip";
    QTest::newRow("worked example") << "arm_5.bin" << qint64(1000) << "1001" << example
                                    << "BB BB 0F 01 03 00 00 00 05 00 00 03 E8 10 01 01 02 03 F5"
                                    << "";
    QTest::newRow("code of three characters") << "arm_5.bin" << qint64(0) << "105" << example
                                              << "BB BB 0F 01 03 00 00 00 05 00 00 00 00 10 05 "
                                                 "01 02 03 DC"
                                              << "";
    QTest::newRow("characters after the fourth not sent")
        << "arm_5.bin" << qint64(0) << "10019" << example
        << "BB BB 0F 01 03 00 00 00 05 00 00 00 00 10 01 01 02 03 E0"
        << "";
    QTest::newRow("hex letters in the code")
        << "arm_5.bin" << qint64(0) << "aBcD" << example
        << "BB BB 0F 01 03 00 00 00 05 00 00 00 00 AB CD 01 02 03 79"
        << "";
    QTest::newRow("version parts read as hex")
        << "arm_5.bin" << qint64(0) << "1001"
        << "arm_server_V1.10.3_7.zip"
        << "BB BB 0F 01 03 00 00 00 05 00 00 00 00 10 01 01 10 03 D2"
        << "";
    QTest::newRow("fourth version part ignored")
        << "arm_5.bin" << qint64(0) << "1001"
        << "arm_server_V1.2.3.99_7.zip"
        << "BB BB 0F 01 03 00 00 00 05 00 00 00 00 10 01 01 02 03 E0"
        << "";
    QTest::newRow("largest number, largest image")
        << "arm_4294967295_7.bin" << fp::max_image_bytes << "1001"
        << "arm_server_VFF.0.1_7.zip"
        << "BB BB 0F 01 03 FF FF FF FF 00 F0 FF 0F 10 01 FF 00 01 F1"
        << "";
    QTest::newRow("first run of digits") << "fw007b12.bin" << qint64(1) << "1001" << example
                                         << "BB BB 0F 01 03 00 00 00 07 00 00 00 01 10 01 01 "
                                            "02 03 DD"
                                         << "";

    QTest::newRow("code 12") << "arm_5.bin" << qint64(10) << "12" << example << ""
                             << "固件版本号格式不正确";
    QTest::newRow("code with a blank") << "arm_5.bin" << qint64(10) << " 105" << example << ""
                                       << "固件版本号格式不正确";
    QTest::newRow("code not hex") << "arm_5.bin" << qint64(10) << "10g1" << example << ""
                                  << "固件版本号格式不正确";
    QTest::newRow("beta package") << "arm_5.bin" << qint64(10) << "1001"
                                  << "arm_server_V1.2.3_beta_7.zip"
                                  << ""
                                  << "固件包名称格式不正确";
    QTest::newRow("two version parts") << "arm_5.bin" << qint64(10) << "1001"
                                       << "arm_server_V1.2_7.zip"
                                       << ""
                                       << "固件包名称格式不正确";
    QTest::newRow("empty version part") << "arm_5.bin" << qint64(10) << "1001"
                                        << "arm_server_V1..3_7.zip"
                                        << ""
                                        << "固件包名称格式不正确";
    QTest::newRow("not a firmware package") << "arm_5.bin" << qint64(10) << "1001"
                                            << "update_1.0.5.zip"
                                            << ""
                                            << "固件包名称格式不正确";
    QTest::newRow("version part above FF") << "arm_5.bin" << qint64(10) << "1001"
                                           << "arm_server_V1.100.3_7.zip"
                                           << ""
                                           << "固件包版本号超出范围";
    QTest::newRow("image name without digits")
        << "firmware.bin" << qint64(10) << "1001" << example << ""
        << "固件文件名中没有固件编号";
    QTest::newRow("number above 32 bits")
        << "arm_4294967296.bin" << qint64(10) << "1001" << example << ""
        << "固件编号超出范围";
    QTest::newRow("number of many digits")
        << "arm_000000000000000000000000000000000000000000000001.bin" << qint64(10) << "1001"
        << example << "BB BB 0F 01 03 00 00 00 01 00 00 00 0A 10 01 01 02 03 DA"
        << "";
    QTest::newRow("huge number") << "arm_99999999999999999999999999.bin" << qint64(10) << "1001"
                                 << example << ""
                                 << "固件编号超出范围";
    QTest::newRow("image of 65536 chunks")
        << "arm_5.bin" << fp::max_image_bytes + 1 << "1001" << example << ""
        << "固件文件过大，无法发送";
}

void TestFirmwarePackets::header() {
    QFETCH(QString, image);
    QFETCH(qint64, size);
    QFETCH(QString, code);
    QFETCH(QString, package);
    QFETCH(QString, wire);
    QFETCH(QString, refusal);
    const fp::HeaderPlan plan = fp::work_out_header(image, size, code, package);
    if (wire.isEmpty()) {
        QVERIFY(!plan.header);
        QCOMPARE(plan.refusal.operator_text, refusal);
        QVERIFY(!plan.refusal.log_text.isEmpty());
    } else {
        QVERIFY2(plan.header, qPrintable(plan.refusal.log_text));
        QCOMPARE(frame_hex(fp::header_packet(*plan.header)), wire);
    }
}

void TestFirmwarePackets::data_packets_data() {
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("front");
    QTest::newRow("full chunk 1") << 1 << 241 << "BB BB F6 02 03 F1 00 01";
    QTest::newRow("last chunk of the example") << 5 << 36 << "BB BB 29 02 03 24 00 05";
    QTest::newRow("one byte") << 2 << 1 << "BB BB 06 02 03 01 00 02";
    QTest::newRow("chunk 258") << 258 << 241 << "BB BB F6 02 03 F1 01 02";
    QTest::newRow("last chunk number") << 65535 << 241 << "BB BB F6 02 03 F1 FF FF";
}

void TestFirmwarePackets::data_packets() {
    QFETCH(int, chunk);
    QFETCH(int, count);
    QFETCH(QString, front);
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(0xBB - i); // header bytes inside the data too
    const BuiltFrame frame = build_frame(fp::data_packet(chunk, bytes.constData(), count));
    QCOMPARE(frame.error, FrameError::none);
    QCOMPARE(frame.bytes.size(), count + 9);
    QCOMPARE(to_hex(frame.bytes.left(8)), front);
    QCOMPARE(frame.bytes.mid(8, count), bytes);
    QVERIFY(frame_checksum_matches(frame.bytes));
}

void TestFirmwarePackets::end_and_finish() {
    QCOMPARE(frame_hex(fp::end_packet()), QStringLiteral("BB BB 05 02 03 00 00 00 FB"));
    QCOMPARE(frame_hex(fp::finish_packet()), QStringLiteral("BB BB 03 03 03 00 FA"));
}

void TestFirmwarePackets::progress_data() {
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("percent");
    QTest::newRow("241 of 1000") << qint64(241) << qint64(1000) << 24;
    QTest::newRow("964 of 1000") << qint64(964) << qint64(1000) << 96;
    QTest::newRow("all") << qint64(1000) << qint64(1000) << 100;
    QTest::newRow("just short of all") << qint64(15793934) << fp::max_image_bytes << 99;
    // 0.29 * 100 is 28.999... in double precision.
    QTest::newRow("division first") << qint64(29) << qint64(100) << 28;
}

void TestFirmwarePackets::progress() {
    QFETCH(qint64, sent);
    QFETCH(qint64, size);
    QFETCH(int, percent);
    QCOMPARE(fp::transfer_percent(sent, size), percent);
}

QTEST_APPLESS_MAIN(TestFirmwarePackets)
#include "test_firmware_packets.moc"
