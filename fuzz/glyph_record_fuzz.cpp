// Reads arbitrary bytes as glyph data. The first byte chooses how: 0, the rest
// is one stored block (its claimed size, then a zlib stream); 1, the rest is
// the inflated varint stream of a record, compressed here; otherwise the
// whole input is a store, whose index is read and every record it lists
// decoded. Any crash or sanitizer report is a fault, and so is a refusal that
// gives no reason, a record with a point outside the box, or one that does not
// decode again to itself.
#include "glyphs/glyph_record.h"
#include "glyphs/glyph_store.h"

#include <cstdlib>

namespace {

void decode(const QByteArray& block) {
    const Parsed<GlyphRecord> glyph = decode_glyph_record(block);
    if (!glyph) {
        if (glyph.error().isEmpty())
            std::abort();
        return;
    }
    for (const GlyphStroke& stroke : glyph->strokes) {
        for (const GlyphPoint& p : stroke) {
            if (p.x < glyph_x_min || p.x > glyph_x_max || p.y < glyph_y_min || p.y > glyph_y_max ||
                p.width < 0)
                std::abort();
        }
    }
    const Parsed<GlyphRecord> again = decode_glyph_record(encode_glyph_record(*glyph));
    if (!again || again->strokes != glyph->strokes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (size > 0 && data[0] == 0) {
        decode(bytes.mid(1));
        return 0;
    }
    if (size > 0 && data[0] == 1) {
        decode(qCompress(bytes.mid(1)));
        return 0;
    }
    const auto index = parse_glyph_index(bytes, bytes.size());
    if (!index) {
        if (index.error().isEmpty())
            std::abort();
        return 0;
    }
    for (const GlyphIndexEntry& entry : *index) {
        if (qint64(entry.offset) + entry.size > bytes.size())
            std::abort();
        decode(bytes.mid(int(entry.offset), int(entry.size)));
    }
    return 0;
}
