// The number field, the frame and its checksum, as pure functions.
#include "link/frame_codec.h"
#include "link/number_field.h"

#include <QtTest>

Q_DECLARE_METATYPE(NumberValue)

namespace {

QByteArray field_bytes(const NumberField& field) {
    return QByteArray(reinterpret_cast<const char*>(field.data()), 4);
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

} // namespace

class TestLinkCodec : public QObject {
    Q_OBJECT
private slots:
    void encodes_number_fields_data();
    void encodes_number_fields();
    void refuses_what_cannot_be_encoded_data();
    void refuses_what_cannot_be_encoded();
    void decodes_number_fields_data();
    void decodes_number_fields();
    void decoder_refuses_a_field_past_the_frame();
    void frames_packets_data();
    void frames_packets();
    void frame_size_limit();
    void refuses_values_outside_a_byte();
};

void TestLinkCodec::encodes_number_fields_data() {
    QTest::addColumn<NumberValue>("value");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("decoded");
    const auto row = [](const char* name, NumberValue v, const char* f, const char* d) {
        QTest::newRow(name) << v << hex(f) << QString::fromLatin1(d);
    };
    row("-7.39 number", -7.39, "01000727", "-7.39");
    row("-7.39 text", QStringLiteral("-7.39"), "01000727", "-7.39");
    row("85.3 number", 85.3, "0000551E", "85.30");
    row("85.30 text", QStringLiteral("85.30"), "0000551E", "85.30");
    row("-237.91", -237.91, "0100ED5B", "-237.91");
    row("91.22", 91.22, "00005B16", "91.22");
    row("0", 0, "00000000", "0.00");
    row("-25 integer", -25, "01001900", "-25.00");
    row("450.0", 450.0, "0001C200", "450.00");
    row("1200.0", 1200.0, "0004B000", "1200.00");
    row("41.667 truncates", 41.667, "00002942", "41.66");
    row("0.29 keeps its digits", 0.29, "0000001D", "0.29");
    row("-0.5", -0.5, "01000032", "-0.50");
    row("tiny positive", 5.684341886080802e-15, "00000000", "0.00");
    row("tiny negative keeps its sign", -8.5e-15, "01000000", "-0.00");
    row("-0 double", -0.0, "00000000", "0.00");
    row("0.00 text", QStringLiteral("0.00"), "00000000", "0.00");
    row("-0.00 text", QStringLiteral("-0.00"), "00000000", "0.00");
    row("0.1 + 0.2", 0.1 + 0.2, "0000001E", "0.30");
    row("integer text", QStringLiteral("12"), "00000C00", "12.00");
    row("largest integer part", 65535.99, "00FFFF63", "65535.99");
}

void TestLinkCodec::encodes_number_fields() {
    QFETCH(NumberValue, value);
    QFETCH(QByteArray, field);
    QFETCH(QString, decoded);
    const Parsed<NumberField> encoded = deal_params3(value);
    QVERIFY2(encoded, qPrintable(encoded.error()));
    QCOMPARE(field_bytes(*encoded).toHex(' '), field.toHex(' '));
    QCOMPARE(get_pre2(0, field).value_or(QString()), decoded);
}

void TestLinkCodec::refuses_what_cannot_be_encoded_data() {
    QTest::addColumn<NumberValue>("value");
    QTest::newRow("text ending in the point") << NumberValue(QStringLiteral("85."));
    QTest::newRow("letters") << NumberValue(QStringLiteral("abc"));
    QTest::newRow("empty text") << NumberValue(QString());
    QTest::newRow("not a number") << NumberValue(std::nan(""));
    QTest::newRow("infinity") << NumberValue(HUGE_VAL);
    QTest::newRow("magnitude past 16 bits") << NumberValue(65536.0);
}

void TestLinkCodec::refuses_what_cannot_be_encoded() {
    QFETCH(NumberValue, value);
    QVERIFY(!deal_params3(value));
}

void TestLinkCodec::decodes_number_fields_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("any non-zero sign is negative") << hex("02000727") << "-7.39";
    QTest::newRow("hundredths padded") << hex("00000105") << "1.05";
    QTest::newRow("three-digit hundredths") << hex("000001C8") << "1.200";
    QTest::newRow("high byte of the integer") << hex("00010000") << "256.00";
}

void TestLinkCodec::decodes_number_fields() {
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    QCOMPARE(get_pre2(0, field).value_or(QString()), text);
}

void TestLinkCodec::decoder_refuses_a_field_past_the_frame() {
    QVERIFY(!get_pre2(2, hex("0000551E")));
    QVERIFY(get_pre2(2, hex("BBBB0000551E")));
}

void TestLinkCodec::frames_packets_data() {
    QTest::addColumn<std::vector<int>>("packet");
    QTest::addColumn<QString>("frame");
    QTest::newRow("link command, connect")
        << std::vector<int>{3, 0, 1, 1} << "BB BB 03 00 01 01 FE";
    QTest::newRow("link command, disconnect")
        << std::vector<int>{3, 0, 1, 2} << "BB BB 03 00 01 02 FD";
    QTest::newRow("version query") << std::vector<int>{2, 2, 2} << "BB BB 02 02 02 FC";
    QTest::newRow("control signal 1 ends in BB")
        << std::vector<int>{3, 65, 3, 1} << "BB BB 03 41 03 01 BB";
    QTest::newRow("control signal 2") << std::vector<int>{3, 65, 3, 2} << "BB BB 03 41 03 02 BA";
    QTest::newRow("control signal 3") << std::vector<int>{3, 65, 3, 3} << "BB BB 03 41 03 03 B9";
    QTest::newRow("control signal 4") << std::vector<int>{3, 65, 3, 4} << "BB BB 03 41 03 04 B8";
    QTest::newRow("control signal 5") << std::vector<int>{3, 65, 3, 5} << "BB BB 03 41 03 05 B7";
    QTest::newRow("pen-lift height 20") << std::vector<int>{3, 67, 3, 20} << "BB BB 03 43 03 14 A6";
    QTest::newRow("move to zero") << std::vector<int>{2, 121, 4} << "BB BB 02 79 04 83";
    QTest::newRow("sliding table 450.0") << std::vector<int>{8, 190, 3, 136, 6, 0, 1, 194, 0}
                                         << "BB BB 08 BE 03 88 06 00 01 C2 00 EE";
    QTest::newRow("sum a multiple of 256 gives 00")
        << std::vector<int>{3, 190, 2, 64} << "BB BB 03 BE 02 40 00";
}

void TestLinkCodec::frames_packets() {
    QFETCH(std::vector<int>, packet);
    QFETCH(QString, frame);
    const BuiltFrame built = build_frame(packet);
    QCOMPARE(built.error, FrameError::none);
    QCOMPARE(to_hex(built.bytes), frame);
    QVERIFY(frame_checksum_matches(built.bytes));
}

void TestLinkCodec::frame_size_limit() {
    std::vector<int> largest(252, 7);
    largest[0] = 251;
    const BuiltFrame fits = build_frame(largest);
    QCOMPARE(fits.error, FrameError::none);
    QCOMPARE(fits.bytes.size(), 255);

    std::vector<int> too_long(253, 7);
    too_long[0] = 252;
    const BuiltFrame refused = build_frame(too_long);
    QCOMPARE(refused.error, FrameError::too_long);
    QVERIFY(refused.bytes.isEmpty());
}

void TestLinkCodec::refuses_values_outside_a_byte() {
    QCOMPARE(build_frame({3, 67, 3, 256}).error, FrameError::value_out_of_range);
    QCOMPARE(build_frame({3, 67, 3, -1}).error, FrameError::value_out_of_range);
}

QTEST_APPLESS_MAIN(TestLinkCodec)
#include "test_link_codec.moc"
