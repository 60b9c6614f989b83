// Reassembly of frames from the bytes the port delivers, read by read.
#include "link/frame_assembler.h"
#include "link/frame_codec.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Feeds the reads one after another, each limited to what the assembler asks
// for, the way the receiver does; returns the accepted frames in hex.
struct Feed {
    QStringList frames;
    int checksum_failures = 0;
    int largest_read_asked = 0;
};

Feed feed(FrameAssembler& assembler, QByteArray stream) {
    Feed result;
    while (!stream.isEmpty()) {
        const int asked = assembler.read_size();
        result.largest_read_asked = std::max(result.largest_read_asked, asked);
        const QByteArray chunk = stream.left(asked);
        stream.remove(0, chunk.size());
        const FrameAssembler::Outcome outcome = assembler.push(chunk);
        for (const QByteArray& frame : outcome.frames)
            result.frames << to_hex(frame);
        result.checksum_failures += outcome.checksum_failures;
    }
    return result;
}

// A frame around the body (function, control, parameters) with its checksum.
QByteArray frame_of(const std::vector<int>& body) {
    QByteArray frame = QByteArray::fromHex("BBBB");
    frame.append(static_cast<char>(body.size()));
    int sum = 0;
    for (const int byte : body) {
        frame.append(static_cast<char>(byte));
        sum += byte;
    }
    frame.append(static_cast<char>((256 - sum % 256) % 256));
    return frame;
}

const char* const version_reply = "BBBB05020200012CCF";
const char* const version_reply_hex = "BB BB 05 02 02 00 01 2C CF";

} // namespace

class TestFrameAssembler : public QObject {
    Q_OBJECT
private slots:
    void reassembles_data();
    void reassembles();
    void lone_header_byte_survives_until_the_next_byte();
    void frame_split_across_reads();
    void second_header_abandons_an_incomplete_frame();
    void reads_ask_for_the_missing_bytes();
    void every_cut_frame_keeps_the_frame_after_it_data();
    void every_cut_frame_keeps_the_frame_after_it();
    void endless_garbage_stays_bounded();
    void random_bytes_never_break_it();
};

void TestFrameAssembler::reassembles_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("checksum_failures");
    QTest::newRow("one frame") << hex(version_reply) << QStringList{version_reply_hex} << 0;
    QTest::newRow("garbage before a header")
        << hex("010203") + hex(version_reply) << QStringList{version_reply_hex} << 0;
    QTest::newRow("checksum 0x00 accepted")
        << hex("BBBB03BE024000") << QStringList{"BB BB 03 BE 02 40 00"} << 0;
    QTest::newRow("payload byte BB inside a frame")
        << hex("BBBB034103 01BB") << QStringList{"BB BB 03 41 03 01 BB"} << 0;
    QTest::newRow("bad checksum dropped, next frame taken")
        << hex("BBBB05020200012CCE") + hex(version_reply) << QStringList{version_reply_hex} << 1;
    QTest::newRow("two frames back to back")
        << hex(version_reply) + hex("BBBB020202FC")
        << QStringList{version_reply_hex, "BB BB 02 02 02 FC"} << 0;
    // The read that completes the first frame already holds the next one's start.
    QTest::newRow("frame right after noise, then another")
        << hex("0102") + hex("BBBB020202FC") + hex(version_reply)
        << QStringList{"BB BB 02 02 02 FC", version_reply_hex} << 0;
    // The read meant for a long frame brings two short ones; nothing follows.
    QTest::newRow("whole frames behind an abandoned one, then silence")
        << hex("BBBB40") + hex(version_reply) + hex("BBBB020202FC")
        << QStringList{version_reply_hex, "BB BB 02 02 02 FC"} << 0;
    // A byte lost on the line: the cut frame is completed with the next
    // frame's bytes, its checksum fails, and the next frame is still found.
    QTest::newRow("cut frame completed by the next one")
        << hex("BBBB050202012CCF") + hex(version_reply) << QStringList{version_reply_hex} << 1;
    // Noise that looks like a header declares a frame that ends past a good one.
    QTest::newRow("good frame inside a false header's frame")
        << hex("BBBB0A") + hex(version_reply) + hex("0101") << QStringList{version_reply_hex} << 1;
    QTest::newRow("bad frame right after noise keeps the next")
        << hex("0102") + hex("BBBB020202FD") + hex(version_reply) << QStringList{version_reply_hex}
        << 1;
}

void TestFrameAssembler::reassembles() {
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, frames);
    QFETCH(int, checksum_failures);
    FrameAssembler assembler;
    const Feed result = feed(assembler, stream);
    QCOMPARE(result.frames, frames);
    QCOMPARE(result.checksum_failures, checksum_failures);
}

void TestFrameAssembler::lone_header_byte_survives_until_the_next_byte() {
    FrameAssembler assembler;
    assembler.push(hex("0102BB"));
    QCOMPARE(assembler.buffer(), hex("0102BB"));
    assembler.push(hex("BB"));
    QCOMPARE(assembler.buffer(), hex("0102BBBB")); // no byte after the pair yet
    assembler.push(hex("05"));
    QCOMPARE(assembler.buffer(), hex("BBBB05"));
    const Feed rest = feed(assembler, hex("020200012CCF"));
    QCOMPARE(rest.frames, QStringList{version_reply_hex});
}

void TestFrameAssembler::frame_split_across_reads() {
    FrameAssembler assembler;
    const QByteArray frame = hex(version_reply);
    QVERIFY(assembler.push(frame.left(4)).frames.empty());
    QVERIFY(assembler.frame_open());
    QVERIFY(assembler.push(frame.mid(4, 3)).frames.empty());
    const FrameAssembler::Outcome done = assembler.push(frame.mid(7));
    QCOMPARE(done.frames, std::vector<QByteArray>{frame});
    QVERIFY(assembler.buffer().isEmpty());
}

void TestFrameAssembler::second_header_abandons_an_incomplete_frame() {
    FrameAssembler assembler;
    assembler.push(hex("BBBB20")); // declares 36 bytes
    QVERIFY(assembler.frame_open());
    assembler.push(hex("0202BBBB05"));
    QCOMPARE(assembler.buffer(), hex("BBBB05"));
    QCOMPARE(assembler.read_size(), 6); // the new frame's missing bytes
    QCOMPARE(feed(assembler, hex("020200012CCF")).frames, QStringList{version_reply_hex});
}

void TestFrameAssembler::reads_ask_for_the_missing_bytes() {
    FrameAssembler assembler;
    QCOMPARE(assembler.read_size(), 3);
    assembler.push(hex("BBBB21")); // a status report's header and length
    QCOMPARE(assembler.read_size(), 0x21 + 4 - 3);
}

void TestFrameAssembler::every_cut_frame_keeps_the_frame_after_it_data() {
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QByteArray>("good");
    std::vector<int> status(33, 0);
    status[0] = 10;
    status[1] = 80;
    status[14] = 0x55; // z 85.30
    status[15] = 0x1E;
    const QByteArray kinds[] = {frame_of(status), hex(version_reply),
                                frame_of({131, 2, 0, 0, 136, 0, 0}),
                                frame_of({190, 2, 0, 136, 5, 1})};
    const QByteArray next[] = {hex(version_reply), frame_of(status)};
    for (const QByteArray& whole : kinds) {
        for (int lost = 0; lost < whole.size(); ++lost) {
            for (const QByteArray& good : next) {
                QTest::addRow("%s, byte %d lost, then %s", whole.toHex().left(10).constData(), lost,
                              good.toHex().left(10).constData())
                    << whole.left(lost) + whole.mid(lost + 1) << good;
            }
        }
    }
}

// The cut frame and the good one are waiting together, as on a busy line.
void TestFrameAssembler::every_cut_frame_keeps_the_frame_after_it() {
    QFETCH(QByteArray, cut);
    QFETCH(QByteArray, good);
    FrameAssembler assembler;
    const Feed result = feed(assembler, cut + good);
    QVERIFY2(result.frames.contains(to_hex(good)), qPrintable(result.frames.join(" | ")));
}

void TestFrameAssembler::endless_garbage_stays_bounded() {
    FrameAssembler assembler;
    for (int i = 0; i < FrameAssembler::max_buffer; ++i) {
        assembler.push(hex("0102"));
        QVERIFY(assembler.buffer().size() <= FrameAssembler::max_buffer);
    }
    // The last byte is kept: it may begin a header.
    assembler.push(QByteArray(FrameAssembler::max_buffer, '\x01') + hex("BB"));
    QCOMPARE(assembler.buffer(), hex("BB"));
    QCOMPARE(feed(assembler, hex("BB05020200012CCF")).frames, QStringList{version_reply_hex});
}

void TestFrameAssembler::random_bytes_never_break_it() {
    QRandomGenerator random(20261224);
    FrameAssembler assembler;
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = static_cast<char>(random.bounded(256));
    // Huge length bytes and headers galore, then a good frame must still pass.
    const Feed result = feed(assembler, noise + hex("BBBB0A") + QByteArray(10, '\0') + hex("BBBB"));
    QVERIFY(assembler.buffer().size() <= FrameAssembler::max_buffer);
    QVERIFY(result.largest_read_asked <= 255 + 4);
    assembler.reset();
    QCOMPARE(feed(assembler, hex(version_reply)).frames, QStringList{version_reply_hex});
}

QTEST_APPLESS_MAIN(TestFrameAssembler)
#include "test_frame_assembler.moc"
