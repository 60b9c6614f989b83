#include "layout/tone_table.h"

#include <QList>
#include <QVector>

Parsed<ToneTable> ToneTable::parse(const QByteArray& text) {
    std::map<char32_t, ToneSet> tones;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() != 2)
            continue;
        bool ok = false;
        const uint code = fields[0].toUInt(&ok, 16);
        if (!ok || code == 0 || code > 0x10FFFF || fields[1].isEmpty())
            continue;
        ToneSet set = 0;
        for (const char digit : fields[1]) {
            if (digit < '1' || digit > '5') {
                set = 0;
                break;
            }
            set |= 1u << (digit - '0');
        }
        if (set)
            tones[code] = set;
    }
    if (tones.empty())
        return Parsed<ToneTable>::refused(QStringLiteral("the tone table holds no readings"));
    return ToneTable(std::move(tones));
}

ToneSet ToneTable::tones(char32_t character) const {
    const auto it = table.find(character);
    return it == table.end() ? 0 : it->second;
}

ToneClass tone_class(const ToneTable& table, char32_t character) {
    constexpr ToneSet level = (1u << 1) | (1u << 2);
    constexpr ToneSet oblique = (1u << 3) | (1u << 4);
    const ToneSet set = table.tones(character);
    if (set && (set & ~level) == 0)
        return ToneClass::level;
    if (set && (set & ~oblique) == 0)
        return ToneClass::oblique;
    return ToneClass::unknown;
}

namespace {

std::optional<char32_t> last_character(const QString& line) {
    const QVector<uint> chars = line.toUcs4();
    if (chars.isEmpty())
        return std::nullopt;
    return chars.back();
}

} // namespace

bool lines_look_swapped(const ToneTable& table, const QString& upper, const QString& lower) {
    const std::optional<char32_t> up = last_character(upper);
    const std::optional<char32_t> down = last_character(lower);
    return up && down && tone_class(table, *up) == ToneClass::level &&
           tone_class(table, *down) == ToneClass::oblique;
}
