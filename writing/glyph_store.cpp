#include "writing/glyph_store.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr char magic[] = "RZGLYPH1";
constexpr qint64 magic_size = 8;
constexpr qint64 header_size = magic_size + 4;
constexpr qint64 entry_size = 12;

QString code_point_name(char32_t code_point) {
    return QStringLiteral("U+") +
           QString::number(quint32(code_point), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

template <typename T> std::optional<T> refuse(QString* error, const QString& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

QString glyph_store_path(const QString& cwd) {
    QString base = cwd;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + QStringLiteral("/glyphs/glyphs.bin");
}

std::optional<std::vector<GlyphIndexEntry>> parse_glyph_index(const uchar* data, qint64 file_size,
                                                              QString* error) {
    using Index = std::vector<GlyphIndexEntry>;
    if (file_size < header_size || std::memcmp(data, magic, magic_size) != 0)
        return refuse<Index>(error, QStringLiteral("not a glyph store"));
    const quint32 count = qFromLittleEndian<quint32>(data + magic_size);
    if (count == 0 || qint64(count) > (file_size - header_size) / entry_size)
        return refuse<Index>(error, QStringLiteral("glyph store index of %1 entries in %2 bytes")
                                        .arg(count)
                                        .arg(file_size));
    const qint64 records_start = header_size + qint64(count) * entry_size;
    Index index;
    index.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const uchar* entry = data + header_size + qint64(i) * entry_size;
        const GlyphIndexEntry e{qFromLittleEndian<quint32>(entry),
                                qFromLittleEndian<quint32>(entry + 4),
                                qFromLittleEndian<quint32>(entry + 8)};
        if (!index.empty() && e.code_point <= index.back().code_point)
            return refuse<Index>(
                error, QStringLiteral("glyph store index out of order at entry %1").arg(i));
        if (e.offset < records_start || e.size == 0 || qint64(e.offset) + e.size > file_size)
            return refuse<Index>(error,
                                 QStringLiteral("glyph store record of %1 lies outside the file")
                                     .arg(code_point_name(e.code_point)));
        index.push_back(e);
    }
    return index;
}

std::unique_ptr<GlyphStore> GlyphStore::open(const QString& path, QString* error) {
    std::unique_ptr<GlyphStore> store(new GlyphStore);
    store->file.setFileName(path);
    auto refuse_store = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return nullptr;
    };
    if (!store->file.open(QIODevice::ReadOnly))
        return refuse_store(store->file.errorString());
    const qint64 size = store->file.size();
    store->bytes = size > 0 ? store->file.map(0, size) : nullptr;
    if (!store->bytes)
        return refuse_store(size > 0 ? store->file.errorString() : QStringLiteral("empty file"));
    QString why;
    std::optional<std::vector<GlyphIndexEntry>> index = parse_glyph_index(store->bytes, size, &why);
    if (!index)
        return refuse_store(why);
    store->index = std::move(*index);
    return store;
}

const GlyphIndexEntry* GlyphStore::find(char32_t code_point) const {
    const auto it = std::lower_bound(
        index.begin(), index.end(), code_point,
        [](const GlyphIndexEntry& e, char32_t wanted) { return e.code_point < wanted; });
    return it != index.end() && it->code_point == code_point ? &*it : nullptr;
}

bool GlyphStore::contains(char32_t code_point) const {
    return find(code_point) != nullptr;
}

std::optional<GlyphRecord> GlyphStore::record(char32_t code_point, QString* error) const {
    const QString name = code_point_name(code_point);
    const GlyphIndexEntry* entry = find(code_point);
    if (!entry) {
        if (error)
            *error = QStringLiteral("%1 is not in the glyph store").arg(name);
        return std::nullopt;
    }
    // The mapping is only read: raw data avoids a copy of the block.
    const QByteArray block = QByteArray::fromRawData(
        reinterpret_cast<const char*>(bytes + entry->offset), static_cast<int>(entry->size));
    QString why;
    std::optional<GlyphRecord> glyph = decode_glyph_record(block, &why);
    if (!glyph && error)
        *error = QStringLiteral("%1 in the glyph store: %2").arg(name, why);
    return glyph;
}

std::vector<char32_t> GlyphStore::code_points() const {
    std::vector<char32_t> out;
    out.reserve(index.size());
    for (const GlyphIndexEntry& e : index)
        out.push_back(e.code_point);
    return out;
}
