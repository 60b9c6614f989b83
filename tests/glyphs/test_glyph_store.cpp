// The glyph store and the converter: characters read back from the built
// store and written as stroke text, the 115 built-in stroke files made again
// from it byte for byte, and damaged stores and records refused.
#include "glyphs/brush_curve.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>

#include <cmath>

namespace {

const QString store_path = QStringLiteral(ROZO_STAGE_DIR "/glyphs/glyphs.bin");

// The built store, or a skip when the build could not fetch its data.
const GlyphStore* built_store() {
    static const std::shared_ptr<const GlyphStore> store = [] {
        const Parsed<std::shared_ptr<const GlyphStore>> opened = GlyphStore::open(store_path);
        if (!opened && QFile::exists(store_path))
            qFatal("%s", qPrintable(opened.error())); // present but unreadable: a real fault
        return opened.value_or(nullptr);
    }();
    return store.get();
}

#define REQUIRE_STORE()                                                                            \
    const GlyphStore* store = built_store();                                                       \
    if (!store)                                                                                    \
        QSKIP("no glyph store: the build could not fetch the stroke-order data");

QByteArray le32(quint32 v) {
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// A store of the given index entries followed by `records`.
QByteArray store_bytes(const std::vector<GlyphIndexEntry>& entries, const QByteArray& records,
                       quint32 count) {
    QByteArray out = QByteArrayLiteral("RZGLYPH1") + le32(count);
    for (const GlyphIndexEntry& e : entries)
        out += le32(e.code_point) + le32(e.offset) + le32(e.size);
    return out + records;
}

} // namespace

class TestGlyphStore : public QObject {
    Q_OBJECT
private slots:
    void characters_round_trip_data();
    void characters_round_trip();
    void converter_makes_the_builtin_files_data();
    void converter_makes_the_builtin_files();
    void another_curve_changes_only_z();
    void damaged_index_refused_data();
    void damaged_index_refused();
    void damaged_record_refused_data();
    void damaged_record_refused();
    void an_endless_record_stops_at_its_claim();
    void a_store_changed_on_disk_data();
    void a_store_changed_on_disk();
};

void TestGlyphStore::characters_round_trip_data() {
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("strokes"); // 0: not in the data
    QTest::newRow("one stroke") << "一" << 1;
    QTest::newRow("a built-in character") << "德" << 15;
    QTest::newRow("traditional") << "龍" << 16;
    QTest::newRow("many strokes, traditional") << "鬱" << 29;
    QTest::newRow("most strokes of the data") << "鱻" << 33;
    QTest::newRow("outside the data") << "𪚥" << 0;
    QTest::newRow("a Latin letter") << "A" << 0;
}

void TestGlyphStore::characters_round_trip() {
    QFETCH(QString, character);
    QFETCH(int, strokes);
    REQUIRE_STORE();
    const char32_t code_point = character.toUcs4().front();
    QCOMPARE(store->contains(code_point), strokes > 0);
    const Parsed<GlyphRecord> glyph = store->record(code_point);
    const QString& error = glyph.error();
    if (strokes == 0) {
        QVERIFY(!glyph);
        QVERIFY2(error.contains(QStringLiteral("not in the glyph store")), qPrintable(error));
        return;
    }
    QVERIFY2(glyph, qPrintable(error));
    QCOMPARE(static_cast<int>(glyph->strokes.size()), strokes);

    // Encoded again it decodes to the same points.
    const Parsed<GlyphRecord> again = decode_glyph_record(encode_glyph_record(*glyph));
    QVERIFY2(again, qPrintable(again.error()));
    QVERIFY(again->strokes == glyph->strokes);

    // Its stroke text parses into the same strokes, mapped onto the arm.
    const QString text = glyph_stroke_text(*glyph, BrushCurve::default_curve());
    const QStringList pieces = cut_strokes(text);
    QCOMPARE(pieces.size(), strokes);
    for (int s = 0; s < strokes; ++s) {
        const StrokeParse parsed = parse_stroke(pieces[s], QStringLiteral("85.30"));
        QVERIFY2(parsed.path, qPrintable(parsed.error));
        const GlyphStroke& stored = glyph->strokes[s];
        QCOMPARE(parsed.path->points.size(), stored.size());
        for (size_t k = 0; k < stored.size(); ++k) {
            const PathPoint& p = parsed.path->points[k];
            QCOMPARE(p.x, WORK_SPACE_X / 2 - stored[k].x / 100.0);
            QCOMPARE(p.y, WORK_SPACE_Y - stored[k].y / 100.0);
            // From the paper's surface down to where the brush lies flat.
            const double flat = BrushCurve::default_curve().flat_depth();
            QVERIFY2(p.z >= 85.3 - flat - 0.005 && p.z <= 85.3 + 1e-9,
                     qPrintable(QString::number(p.z)));
            if (k > 0) {
                const PathPoint& before = parsed.path->points[k - 1];
                QVERIFY(std::hypot(p.x - before.x, p.y - before.y) <= 2.0 + 1e-9);
            }
        }
    }
}

void TestGlyphStore::converter_makes_the_builtin_files_data() {
    QTest::addColumn<int>("glyph_id");
    for (int id = 1; id <= builtin_glyph_count; ++id)
        QTest::addRow("glyph %d", id) << id;
}

void TestGlyphStore::converter_makes_the_builtin_files() {
    QFETCH(int, glyph_id);
    REQUIRE_STORE();
    QFile file(stroke_file_path(glyph_id, QStringLiteral(ROZO_SOURCE_DIR "/data")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Parsed<GlyphRecord> glyph = store->record(builtin_glyph_character(glyph_id));
    QVERIFY2(glyph, qPrintable(glyph.error()));
    const QByteArray made = glyph_stroke_text(*glyph, BrushCurve::default_curve()).toLatin1();
    const QByteArray committed = file.readAll();
    if (made != committed) {
        const QList<QByteArray> a = made.split('\n'), b = committed.split('\n');
        for (int i = 0; i < std::min(a.size(), b.size()); ++i)
            QVERIFY2(a[i] == b[i],
                     qPrintable(QStringLiteral("line %1: made '%2', file '%3'")
                                    .arg(i + 1)
                                    .arg(QString::fromLatin1(a[i]), QString::fromLatin1(b[i]))));
        QCOMPARE(a.size(), b.size());
    }
}

void TestGlyphStore::another_curve_changes_only_z() {
    REQUIRE_STORE();
    const Parsed<GlyphRecord> glyph = store->record(U'永');
    QVERIFY2(glyph, qPrintable(glyph.error()));
    // A brush twice as wide for the same depth presses half as deep for a width.
    std::vector<BrushCurve::Point> doubled = BrushCurve::default_curve().points();
    for (BrushCurve::Point& p : doubled)
        p.width *= 2;
    const Parsed<BrushCurve> wide = BrushCurve::from_points(doubled);
    QVERIFY2(wide, qPrintable(wide.error()));
    const QStringList a =
        glyph_stroke_text(*glyph, BrushCurve::default_curve()).split('\n', Qt::SkipEmptyParts);
    const QStringList b = glyph_stroke_text(*glyph, *wide).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(a.size(), b.size());
    int shallower = 0;
    for (int i = 0; i < a.size(); ++i) {
        const QStringList ta = a[i].split(' '), tb = b[i].split(' ');
        QCOMPARE(ta.mid(0, 3), tb.mid(0, 3));
        QVERIFY(tb[3].toDouble() >= ta[3].toDouble());
        shallower += tb[3].toDouble() > ta[3].toDouble();
    }
    QVERIFY(shallower > a.size() / 2);
}

void TestGlyphStore::damaged_index_refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    GlyphRecord one;
    one.strokes = {{{2000, 2000, 1000}, {2100, 2000, 1000}}};
    const QByteArray record = encode_glyph_record(one);
    const quint32 start = 8 + 4 + 2 * 12;
    const auto n = quint32(record.size());
    QTest::newRow("sound") << store_bytes({{U'一', start, n}, {U'丁', start + n, n}},
                                          record + record, 2)
                           << "";
    QTest::newRow("another file") << QByteArray("PK\3\4 not a store") << "not a glyph store";
    QTest::newRow("cut short") << QByteArray("RZGLY") << "not a glyph store";
    QTest::newRow("more entries than bytes")
        << store_bytes({{U'一', start, n}}, record, 1000) << "1000 entries";
    QTest::newRow("no entries") << store_bytes({}, {}, 0) << "0 entries";
    QTest::newRow("out of order") << store_bytes({{U'丁', start, n}, {U'一', start + n, n}},
                                                 record + record, 2)
                                  << "out of order";
    QTest::newRow("record past the end")
        << store_bytes({{U'一', start, n}, {U'丁', start + n, n + 1}}, record + record, 2)
        << "U+4E01 lies outside";
    QTest::newRow("record inside the index")
        << store_bytes({{U'一', 8, n}, {U'丁', start + n, n}}, record + record, 2)
        << "U+4E00 lies outside";
    QTest::newRow("offset wraps") << store_bytes({{U'一', 0xFFFFFFF0u, 0x20}, {U'丁', start, n}},
                                                 record + record, 2)
                                  << "lies outside";
}

void TestGlyphStore::damaged_index_refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const auto index = parse_glyph_index(bytes, bytes.size());
    const QString error = index.error();
    if (reason.isEmpty()) {
        QVERIFY2(index, qPrintable(error));
        QCOMPARE(index->size(), size_t(2));
        return;
    }
    QVERIFY(!index);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestGlyphStore::damaged_record_refused_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("reason");
    const auto raw = [](std::initializer_list<int> bytes) {
        QByteArray out;
        for (int b : bytes)
            out.append(static_cast<char>(b));
        return qCompress(out);
    };
    // One stroke of one point (20.00, 20.00) width 1.000: 1, 1, varints 2000 2000 1000.
    QTest::newRow("sound") << raw({1, 1, 0xD0, 0x0F, 0xD0, 0x0F, 0xE8, 0x07}) << "";
    QTest::newRow("no stroke") << raw({0}) << "stroke count";
    QTest::newRow("a stroke without points") << raw({1, 0}) << "point count";
    QTest::newRow("ends inside a point") << raw({1, 1, 0xD0, 0x0F, 0xD0}) << "ends inside";
    QTest::newRow("a varint without end")
        << raw({1, 1, 0xD0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) << "ends inside";
    QTest::newRow("trailing bytes")
        << raw({1, 1, 0xD0, 0x0F, 0xD0, 0x0F, 0xE8, 0x07, 0}) << "bytes after";
    QTest::newRow("outside the box")
        << raw({1, 1, 0x01, 0xD0, 0x0F, 0xE8, 0x07}) << "outside the box";
    QTest::newRow("too many strokes") << raw({0xFF, 0x7F}) << "stroke count";
    QByteArray lying = raw({1, 1, 0xD0, 0x0F, 0xD0, 0x0F, 0xE8, 0x07});
    qToBigEndian<quint32>(0xFFFFFFF0u, lying.data());
    QTest::newRow("a lying size") << lying << "claims";
    QByteArray shorter = raw({1, 1, 0xD0, 0x0F, 0xD0, 0x0F, 0xE8, 0x07});
    qToBigEndian<quint32>(4, shorter.data());
    QTest::newRow("a size too small") << shorter << "inflates past its claimed 4 bytes";
    QByteArray longer = raw({1, 1, 0xD0, 0x0F, 0xD0, 0x0F, 0xE8, 0x07});
    qToBigEndian<quint32>(9, longer.data());
    QTest::newRow("a size too large") << longer << "does not inflate to its 9 bytes";
    QTest::newRow("cut inside the stream")
        << raw({1, 1, 0xD0, 0x0F, 0xD0, 0x0F, 0xE8, 0x07}).left(8) << "does not inflate";
    QTest::newRow("not zlib") << QByteArray("\0\0\0\x08garbage!", 12) << "inflate";
    QTest::newRow("three bytes") << QByteArray("\0\0\1", 3) << "3 bytes";
}

void TestGlyphStore::damaged_record_refused() {
    QFETCH(QByteArray, block);
    QFETCH(QString, reason);
    const Parsed<GlyphRecord> glyph = decode_glyph_record(block);
    const QString error = glyph.error();
    if (reason.isEmpty()) {
        QVERIFY2(glyph, qPrintable(error));
        const std::vector<GlyphStroke> one_point{{{2000, 2000, 1000}}};
        QVERIFY(glyph->strokes == one_point);
        return;
    }
    QVERIFY(!glyph);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A record whose stream inflates to 256 MiB while it claims 1000 bytes is
// refused after those bytes: neither the memory nor the time of the whole.
void TestGlyphStore::an_endless_record_stops_at_its_claim() {
    QByteArray block(4, '\0');
    qToBigEndian<quint32>(1000, block.data());
    {
        // Made a MiB at a time, so that the test itself holds no more than that.
        z_stream stream{};
        QCOMPARE(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
        QByteArray zeros(1 << 20, '\0'), out(1 << 16, Qt::Uninitialized);
        for (int mib = 0; mib < 256; ++mib) {
            stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
            stream.avail_in = uInt(zeros.size());
            const int flush = mib == 255 ? Z_FINISH : Z_NO_FLUSH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out.data());
                stream.avail_out = uInt(out.size());
                deflate(&stream, flush);
                block.append(out.constData(), out.size() - int(stream.avail_out));
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Parsed<GlyphRecord> decoded = decode_glyph_record(block);
    const QString error = decoded.error();
    QVERIFY(!decoded);
    QVERIFY2(error.contains("inflates past its claimed 1000 bytes"), qPrintable(error));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long grown_kib = after.ru_maxrss - before.ru_maxrss;
    QVERIFY2(grown_kib < 32 * 1024, qPrintable(QString::number(grown_kib)));
}

void TestGlyphStore::a_store_changed_on_disk_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("readable"); // records still read, of three
    QTest::newRow("unchanged") << "none" << 3;
    QTest::newRow("emptied") << "empty" << 0;
    QTest::newRow("cut after its index") << "index only" << 0;
    QTest::newRow("cut inside the last record") << "last cut" << 2;
    QTest::newRow("records overwritten in place") << "overwritten" << 0;
}

// The store is opened, then its file changes under the program: every lookup
// answers, and what can no longer be read is refused with its reason.
void TestGlyphStore::a_store_changed_on_disk() {
    QFETCH(QString, change);
    QFETCH(int, readable);
    GlyphRecord one;
    one.strokes = {{{2000, 2000, 1000}, {2100, 2000, 1000}, {2200, 2100, 1500}}};
    const QByteArray record = encode_glyph_record(one);
    const QByteArray bytes =
        encode_glyph_store({{U'一', record}, {U'丁', record}, {U'七', record}});
    const qint64 index_end = 8 + 4 + 3 * 12;
    QTemporaryDir dir;
    QFile file(dir.filePath("glyphs.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const Parsed<std::shared_ptr<const GlyphStore>> opened = GlyphStore::open(file.fileName());
    QVERIFY2(opened, qPrintable(opened.error()));
    const std::shared_ptr<const GlyphStore> store = *opened;
    QCOMPARE(store->size(), 3);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (change == "empty")
        QVERIFY(file.resize(0));
    else if (change == "index only")
        QVERIFY(file.resize(index_end));
    else if (change == "last cut")
        QVERIFY(file.resize(bytes.size() - 1));
    else if (change == "overwritten") {
        file.seek(index_end);
        file.write(QByteArray(bytes.size() - int(index_end), '\x5A'));
    }
    file.close();
    int read = 0;
    for (const char32_t c : {U'一', U'丁', U'七'}) {
        const Parsed<GlyphRecord> glyph = store->record(c);
        const QString& error = glyph.error();
        if (glyph) {
            QVERIFY(glyph->strokes == one.strokes);
            ++read;
            continue;
        }
        QVERIFY2(error.contains(change == "overwritten" ? "claims" : "cannot be read"),
                 qPrintable(error));
    }
    QCOMPARE(read, readable);
}

QTEST_APPLESS_MAIN(TestGlyphStore)
#include "test_glyph_store.moc"
