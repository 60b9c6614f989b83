#include "glyphs/glyph_record.h"

#include <QtEndian>

#include <zlib.h>

#include <cstdint>

namespace {

// Bounds no character of the data comes near; a record beyond them is damaged.
constexpr quint64 max_strokes = 100;
constexpr quint64 max_points = 20000;

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes(bytes) {}

    // An unsigned varint of at most 32 bits; nullopt past the end or when too long.
    std::optional<quint64> varint() {
        quint64 value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (at >= bytes.size())
                return std::nullopt;
            const auto byte = static_cast<quint8>(bytes[at++]);
            value |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value <= 0xFFFFFFFFu ? std::optional<quint64>(value) : std::nullopt;
        }
        return std::nullopt;
    }
    std::optional<qint64> signed_varint() {
        const std::optional<quint64> raw = varint();
        if (!raw)
            return std::nullopt;
        return (*raw & 1) ? -static_cast<qint64>((*raw + 1) >> 1) : static_cast<qint64>(*raw >> 1);
    }
    bool at_end() const { return at == bytes.size(); }

private:
    const QByteArray& bytes;
    int at = 0;
};

Parsed<GlyphRecord> refuse(const QString& why) {
    return Parsed<GlyphRecord>::refused(why);
}

// Inflates the zlib stream into at most `claimed` bytes, one spare byte
// telling a stream that goes on past them: memory and time stay bounded by
// the claim whatever the stream holds. Refused when it does not give exactly
// the claimed bytes.
Parsed<QByteArray> inflate_claimed(const char* data, int size, quint32 claimed) {
    QByteArray out(int(claimed) + 1, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Parsed<QByteArray>::refused(
            QStringLiteral("glyph record cannot be inflated: no memory"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const quint64 produced = stream.total_out;
    inflateEnd(&stream);
    if (result == Z_STREAM_END && produced == claimed) {
        out.resize(int(claimed));
        return out;
    }
    if (produced > claimed)
        return Parsed<QByteArray>::refused(
            QStringLiteral("glyph record inflates past its claimed %1 bytes").arg(claimed));
    return Parsed<QByteArray>::refused(
        QStringLiteral("glyph record does not inflate to its %1 bytes").arg(claimed));
}

void put_varint(quint64 value, QByteArray& out) {
    do {
        quint8 byte = value & 0x7F;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(static_cast<char>(byte));
    } while (value);
}

void put_signed(qint64 value, QByteArray& out) {
    put_varint(value >= 0 ? quint64(value) << 1 : (quint64(-value) << 1) - 1, out);
}

} // namespace

Parsed<GlyphRecord> decode_glyph_record(const QByteArray& block) {
    if (block.size() < 4)
        return refuse(QStringLiteral("glyph record of %1 bytes").arg(block.size()));
    // The size in front bounds what is inflated; a damaged one must not make it allocate.
    const quint32 claimed = qFromBigEndian<quint32>(block.constData());
    if (claimed == 0 || claimed > glyph_record_max_raw)
        return refuse(QStringLiteral("glyph record claims %1 bytes").arg(claimed));
    const Parsed<QByteArray> raw =
        inflate_claimed(block.constData() + 4, block.size() - 4, claimed);
    if (!raw)
        return refuse(raw.error());
    Reader in(*raw);
    const std::optional<quint64> strokes = in.varint();
    if (!strokes || *strokes == 0 || *strokes > max_strokes)
        return refuse(QStringLiteral("glyph record without a sound stroke count"));
    GlyphRecord glyph;
    glyph.strokes.resize(*strokes);
    for (GlyphStroke& stroke : glyph.strokes) {
        const std::optional<quint64> points = in.varint();
        if (!points || *points == 0 || *points > max_points)
            return refuse(QStringLiteral("glyph record without a sound point count"));
        stroke.reserve(*points);
        qint64 x = 0, y = 0, width = 0;
        for (quint64 k = 0; k < *points; ++k) {
            std::optional<qint64> dx, dy, dw;
            if (k == 0) {
                const auto ux = in.varint(), uy = in.varint(), uw = in.varint();
                if (ux && uy && uw) {
                    dx = qint64(*ux);
                    dy = qint64(*uy);
                    dw = qint64(*uw);
                }
            } else {
                dx = in.signed_varint();
                dy = in.signed_varint();
                dw = in.signed_varint();
            }
            if (!dx || !dy || !dw)
                return refuse(QStringLiteral("glyph record ends inside a point"));
            x += *dx;
            y += *dy;
            width += *dw;
            if (x < glyph_x_min || x > glyph_x_max || y < glyph_y_min || y > glyph_y_max ||
                width < 0 || width > 0x7FFFFFFF)
                return refuse(QStringLiteral("glyph record has a point outside the box "
                                             "(%1, %2) width %3")
                                  .arg(x)
                                  .arg(y)
                                  .arg(width));
            stroke.push_back({int(x), int(y), int(width)});
        }
    }
    if (!in.at_end())
        return refuse(QStringLiteral("glyph record has bytes after its last stroke"));
    return glyph;
}

QByteArray encode_glyph_record(const GlyphRecord& glyph) {
    QByteArray raw;
    put_varint(glyph.strokes.size(), raw);
    for (const GlyphStroke& stroke : glyph.strokes) {
        put_varint(stroke.size(), raw);
        for (size_t k = 0; k < stroke.size(); ++k) {
            const GlyphPoint& p = stroke[k];
            if (k == 0) {
                put_varint(quint64(p.x), raw);
                put_varint(quint64(p.y), raw);
                put_varint(quint64(p.width), raw);
            } else {
                const GlyphPoint& before = stroke[k - 1];
                put_signed(qint64(p.x) - before.x, raw);
                put_signed(qint64(p.y) - before.y, raw);
                put_signed(qint64(p.width) - before.width, raw);
            }
        }
    }
    return qCompress(raw, 9);
}
