#pragma once

// The glyph store installed beside the programs: every character of the
// stroke-order data, converted at build time by tools/make_glyphs.py, in one
// indexed file. Opened once: the index is read into memory, and each lookup
// reads its record with a checked read, so a file cut short or changed on disk
// while the program runs refuses the record instead of taking the program
// down. One store serves several threads.

#include "glyphs/glyph_record.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// The store below the working directory `cwd`: <cwd>/glyphs/glyphs.bin.
QString glyph_store_path(const QString& cwd);

// One entry of the store's index, sorted by code point.
struct GlyphIndexEntry {
    char32_t code_point;
    quint32 offset;
    quint32 size;
};

// The bytes of the store's header, which says how many index entries follow.
constexpr qint64 glyph_store_header_size = 12;
constexpr qint64 glyph_index_entry_size = 12;

// Reads the store's header and index from `head`, its first bytes (at least
// the header and the index), and checks every record lies within `file_size`
// bytes (pure; the store's shell and tests).
Parsed<std::vector<GlyphIndexEntry>> parse_glyph_index(const QByteArray& head, qint64 file_size);

// A whole store of the given records (tests, fuzzing): the index and the
// blocks in code point order.
QByteArray encode_glyph_store(const std::map<char32_t, QByteArray>& blocks);

class GlyphStore {
public:
    // The store at `path`, or why not (missing or damaged), the path first.
    static Parsed<std::shared_ptr<const GlyphStore>> open(const QString& path);

    bool contains(char32_t code_point) const;
    // The character's strokes, or why not (absent, unreadable or damaged).
    Parsed<GlyphRecord> record(char32_t code_point) const;
    // Every code point held, in ascending order.
    std::vector<char32_t> code_points() const;
    int size() const { return static_cast<int>(index.size()); }

private:
    GlyphStore() = default;
    const GlyphIndexEntry* find(char32_t code_point) const;

    // One reader at a time: a read is a seek and a read of the one file.
    mutable QMutex mutex;
    mutable QFile file;
    std::vector<GlyphIndexEntry> index;
};
