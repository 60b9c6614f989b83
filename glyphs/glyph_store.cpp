#include "glyphs/glyph_store.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr char magic[] = "RZGLYPH1";
constexpr qint64 magic_size = 8;
constexpr qint64 header_size = glyph_store_header_size;
constexpr qint64 entry_size = glyph_index_entry_size;

QString code_point_name(char32_t code_point) {
    return QStringLiteral("U+") +
           QString::number(quint32(code_point), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

using Index = std::vector<GlyphIndexEntry>;

Parsed<Index> refuse(const QString& why) {
    return Parsed<Index>::refused(why);
}

} // namespace

QString glyph_store_path(const QString& cwd) {
    QString base = cwd;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + QStringLiteral("/glyphs/glyphs.bin");
}

Parsed<Index> parse_glyph_index(const QByteArray& head, qint64 file_size) {
    const auto* data = reinterpret_cast<const uchar*>(head.constData());
    if (file_size < header_size || head.size() < header_size ||
        std::memcmp(data, magic, magic_size) != 0)
        return refuse(QStringLiteral("not a glyph store"));
    const quint32 count = qFromLittleEndian<quint32>(data + magic_size);
    if (count == 0 || qint64(count) > (file_size - header_size) / entry_size)
        return refuse(QStringLiteral("glyph store index of %1 entries in %2 bytes")
                          .arg(count)
                          .arg(file_size));
    if (head.size() < header_size + qint64(count) * entry_size)
        return refuse(QStringLiteral("glyph store index cut short"));
    const qint64 records_start = header_size + qint64(count) * entry_size;
    Index index;
    index.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const uchar* entry = data + header_size + qint64(i) * entry_size;
        const GlyphIndexEntry e{qFromLittleEndian<quint32>(entry),
                                qFromLittleEndian<quint32>(entry + 4),
                                qFromLittleEndian<quint32>(entry + 8)};
        if (!index.empty() && e.code_point <= index.back().code_point)
            return refuse(QStringLiteral("glyph store index out of order at entry %1").arg(i));
        if (e.offset < records_start || e.size == 0 || qint64(e.offset) + e.size > file_size)
            return refuse(QStringLiteral("glyph store record of %1 lies outside the file")
                              .arg(code_point_name(e.code_point)));
        index.push_back(e);
    }
    return index;
}

Parsed<std::shared_ptr<const GlyphStore>> GlyphStore::open(const QString& path) {
    std::shared_ptr<GlyphStore> store(new GlyphStore);
    store->file.setFileName(path);
    using Opened = Parsed<std::shared_ptr<const GlyphStore>>;
    auto refuse_store = [&](const QString& why) {
        return Opened::refused(QStringLiteral("%1: %2").arg(path, why));
    };
    // Unbuffered: every lookup reads what the file holds now.
    if (!store->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return refuse_store(store->file.errorString());
    const qint64 size = store->file.size();
    if (size == 0)
        return refuse_store(QStringLiteral("empty file"));
    QByteArray head = store->file.read(header_size);
    if (head.size() == header_size) {
        // The index's length as the header gives it, bounded by the file's.
        const quint32 count = qFromLittleEndian<quint32>(head.constData() + magic_size);
        const qint64 index_bytes = std::min<qint64>(qint64(count) * entry_size, size - header_size);
        head += store->file.read(index_bytes);
    }
    const Parsed<Index> index = parse_glyph_index(head, size);
    if (!index)
        return refuse_store(index.error());
    store->index = *index;
    return Opened(std::move(store));
}

QByteArray encode_glyph_store(const std::map<char32_t, QByteArray>& blocks) {
    const auto le32 = [](quint32 value) {
        QByteArray out(4, '\0');
        qToLittleEndian(value, out.data());
        return out;
    };
    QByteArray index = QByteArray(magic, magic_size) + le32(quint32(blocks.size()));
    QByteArray records;
    const qint64 first = header_size + qint64(blocks.size()) * entry_size;
    for (const auto& [code_point, block] : blocks) {
        index +=
            le32(code_point) + le32(quint32(first + records.size())) + le32(quint32(block.size()));
        records += block;
    }
    return index + records;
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

Parsed<GlyphRecord> GlyphStore::record(char32_t code_point) const {
    using Read = Parsed<GlyphRecord>;
    const QString name = code_point_name(code_point);
    const GlyphIndexEntry* entry = find(code_point);
    if (!entry)
        return Read::refused(QStringLiteral("%1 is not in the glyph store").arg(name));
    if (entry->size > glyph_record_max_block)
        return Read::refused(QStringLiteral("%1 in the glyph store: a record of %2 bytes")
                                 .arg(name)
                                 .arg(entry->size));
    QByteArray block;
    {
        QMutexLocker lock(&mutex);
        if (file.seek(entry->offset))
            block = file.read(entry->size);
    }
    // The file may have been cut short or replaced on disk since it was opened.
    if (block.size() != static_cast<int>(entry->size))
        return Read::refused(QStringLiteral("%1 in the glyph store cannot be read: %2 of its %3 "
                                            "bytes at %4 (the file has changed since it was "
                                            "opened)")
                                 .arg(name)
                                 .arg(block.size())
                                 .arg(entry->size)
                                 .arg(entry->offset));
    const Parsed<GlyphRecord> glyph = decode_glyph_record(block);
    if (!glyph)
        return Read::refused(QStringLiteral("%1 in the glyph store: %2").arg(name, glyph.error()));
    return glyph;
}

std::vector<char32_t> GlyphStore::code_points() const {
    std::vector<char32_t> out;
    out.reserve(index.size());
    for (const GlyphIndexEntry& e : index)
        out.push_back(e.code_point);
    return out;
}
