#pragma once

#include "base/parsed.h"

// One character of the glyph store, and the pure decoding of its stored
// record: the strokes in stroke order, each point in the stroke file's box
// with the width of the stroke's outline there.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// x and y in hundredths of a stroke-file unit (as the files print them), the
// outline's full width in thousandths.
struct GlyphPoint {
    int x = 0;
    int y = 0;
    int width = 0;

    bool operator==(const GlyphPoint& other) const {
        return x == other.x && y == other.y && width == other.width;
    }
};

using GlyphStroke = std::vector<GlyphPoint>;

struct GlyphRecord {
    std::vector<GlyphStroke> strokes;
};

// Units of GlyphPoint.
constexpr int glyph_xy_unit = 100;
constexpr int glyph_width_unit = 1000;
// The stroke file's box, in hundredths: x 15..135, y 10..130.
constexpr int glyph_x_min = 1500, glyph_x_max = 13500;
constexpr int glyph_y_min = 1000, glyph_y_max = 13000;

// The most a record may inflate to, and the largest stored block: no character
// of the data comes near them (the largest inflates to a few kilobytes).
constexpr quint32 glyph_record_max_raw = 1 << 20;
constexpr quint32 glyph_record_max_block = glyph_record_max_raw + 1024;

// Decodes one stored record (a qCompress block of the varint stream written by
// tools/make_glyphs.py: the inflated size, big-endian, then a zlib stream).
// Inflates no further than the size the block claims. Refuses, with a reason,
// a block that does not inflate, claims more than a character can hold,
// inflates to less or more than its claim, ends early or carries trailing
// bytes, has no stroke, a stroke without points, or a point outside the box.
Parsed<GlyphRecord> decode_glyph_record(const QByteArray& block);

// The stored block of a glyph (tests, fuzzing): the inverse of decoding.
QByteArray encode_glyph_record(const GlyphRecord& glyph);
