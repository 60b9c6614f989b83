// The simulator's own codec and reassembly, checked against known frames.

#include "frame_codec.h"
#include "frame_reader.h"
#include "test_bytes.h"

#include <QtTest>

using armsim::Bytes;

class TestFrameCodec : public QObject {
    Q_OBJECT
private slots:
    void builds_known_frames_data();
    void builds_known_frames();
    void number_field_data();
    void number_field();
    void reassembles_stream_data();
    void reassembles_stream();
    void formats_log_lines();
};

void TestFrameCodec::builds_known_frames_data() {
    QTest::addColumn<int>("function_id");
    QTest::addColumn<int>("control");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("frame");
    QTest::newRow("ping") << 0 << 1 << QByteArray("01") << "BB BB 03 00 01 01 FE";
    QTest::newRow("version query") << 2 << 2 << QByteArray() << "BB BB 02 02 02 FC";
    QTest::newRow("run signal ends in BB") << 65 << 3 << QByteArray("01") << "BB BB 03 41 03 01 BB";
    QTest::newRow("move to zero") << 121 << 4 << QByteArray() << "BB BB 02 79 04 83";
    QTest::newRow("table position 450")
        << 190 << 3 << QByteArray("88 06 00 01 C2 00") << "BB BB 08 BE 03 88 06 00 01 C2 00 EE";
    QTest::newRow("sum multiple of 256") << 190 << 2 << QByteArray("40") << "BB BB 03 BE 02 40 00";
}

void TestFrameCodec::builds_known_frames() {
    QFETCH(int, function_id);
    QFETCH(int, control);
    QFETCH(QByteArray, params);
    QFETCH(QString, frame);
    const Bytes built = armsim::build_frame(std::uint8_t(function_id), std::uint8_t(control),
                                            from_hex(params.constData()));
    QCOMPARE(hex_of(built), frame);
    QVERIFY(armsim::checksum_ok(built));
    Bytes broken = built;
    broken[3] ^= 0x01;
    QVERIFY(!armsim::checksum_ok(broken));
}

void TestFrameCodec::number_field_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("decoded");
    QTest::newRow("-7.39") << -7.39 << "01 00 07 27" << -7.39;
    QTest::newRow("85.3") << 85.3 << "00 00 55 1E" << 85.3;
    QTest::newRow("-237.91 keeps its hundredths") << -237.91 << "01 00 ED 5B" << -237.91;
    QTest::newRow("zero") << 0.0 << "00 00 00 00" << 0.0;
    QTest::newRow("1200") << 1200.0 << "00 04 B0 00" << 1200.0;
    QTest::newRow("-0.5") << -0.5 << "01 00 00 32" << -0.5;
    QTest::newRow("tiny negative is zero") << -0.001 << "00 00 00 00" << 0.0;
    QTest::newRow("clamped") << 70000.0 << "00 FF FF 63" << 65535.99;
}

void TestFrameCodec::number_field() {
    QFETCH(double, value);
    QFETCH(QString, field);
    QFETCH(double, decoded);
    Bytes out;
    armsim::append_number(out, value);
    QCOMPARE(hex_of(out), field);
    QVERIFY(qAbs(armsim::read_number(out, 0) - decoded) < 1e-9);
}

void TestFrameCodec::reassembles_stream_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("frames"); // "BAD " marks a frame that failed its check
    QTest::newRow("garbage, then a frame ending in BB and another")
        << QByteArray("01 02 BB BB 03 41 03 01 BB BB BB 02 79 04 83")
        << QStringList{"BB BB 03 41 03 01 BB", "BB BB 02 79 04 83"};
    QTest::newRow("bad checksum, then a good frame")
        << QByteArray("BB BB 02 79 04 84 BB BB 02 02 02 FC")
        << QStringList{"BAD BB BB 02 79 04 84", "BB BB 02 02 02 FC"};
    QTest::newRow("cut frame given up for the next valid one")
        << QByteArray("BB BB 12 46 04 01 01 00 BB BB 03 00 01 01 FE")
        << QStringList{"BAD BB BB 12 46 04 01 01 00", "BB BB 03 00 01 01 FE"};
    QTest::newRow("stray BB in front of a header")
        << QByteArray("BB BB BB 03 00 01 01 FE") << QStringList{"BAD BB", "BB BB 03 00 01 01 FE"};
    QTest::newRow("length too small is no frame")
        << QByteArray("BB BB 01 BB BB 02 02 02 FC") << QStringList{"BB BB 02 02 02 FC"};
}

void TestFrameCodec::reassembles_stream() {
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, frames);
    const Bytes bytes = from_hex(stream.constData());
    // The same frames whether the bytes come at once or one by one.
    for (const bool bytewise : {false, true}) {
        armsim::FrameReader reader;
        QStringList got;
        const auto sink = [&](const armsim::ReceivedFrame& f) {
            got << (f.checksum_ok ? QString() : QStringLiteral("BAD ")) + hex_of(f.bytes);
        };
        if (bytewise) {
            for (std::uint8_t b : bytes)
                reader.feed(&b, 1, sink);
        } else {
            reader.feed(bytes, sink);
        }
        QCOMPARE(got, frames);
        QCOMPARE(reader.buffered(), std::size_t(0));
    }
}

void TestFrameCodec::formats_log_lines() {
    const Bytes ping = from_hex("BB BB 03 00 01 01 FE");
    QCOMPARE(QString::fromStdString(armsim::frame_log_line(1.2344, ping, true)),
             QStringLiteral("1.234 BB BB 03 00 01 01 FE"));
    QCOMPARE(QString::fromStdString(armsim::frame_log_line(12.0, ping, false)),
             QStringLiteral("12.000 BAD BB BB 03 00 01 01 FE"));
}

QTEST_APPLESS_MAIN(TestFrameCodec)
#include "test_frame_codec.moc"
