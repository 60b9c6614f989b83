#pragma once

// The glyph store installed beside the programs: every character of the
// stroke-order data, converted at build time by tools/make_glyphs.py, in one
// indexed file. Opened once and mapped; lookups only read the mapping, so one
// store serves several threads.

#include "writing/glyph_record.h"

#include <QFile>
#include <QString>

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

// Reads the store's header and index from its first bytes and checks every
// record lies within `file_size` bytes (pure; the store's shell and tests).
std::optional<std::vector<GlyphIndexEntry>> parse_glyph_index(const uchar* data, qint64 file_size,
                                                              QString* error);

class GlyphStore {
public:
    // The store at `path`, or null and *error when it is missing or damaged.
    static std::unique_ptr<GlyphStore> open(const QString& path, QString* error);

    bool contains(char32_t code_point) const;
    // The character's strokes; nullopt and *error when absent or damaged.
    std::optional<GlyphRecord> record(char32_t code_point, QString* error) const;
    // Every code point held, in ascending order.
    std::vector<char32_t> code_points() const;
    int size() const { return static_cast<int>(index.size()); }

private:
    GlyphStore() = default;
    const GlyphIndexEntry* find(char32_t code_point) const;

    QFile file;
    const uchar* bytes = nullptr;
    std::vector<GlyphIndexEntry> index;
};
