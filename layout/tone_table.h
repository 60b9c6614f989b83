#pragma once

// The tones of characters from their Mandarin readings, and the check that a
// couplet's lines stand the right way round: the upper line ends on an oblique
// tone (仄: tones 3 and 4), the lower on a level tone (平: tones 1 and 2). Pure.

#include "base/parsed.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

// The tones a character's readings carry: bit t set for tone t (1-5, 5 the
// neutral tone).
using ToneSet = unsigned;

class ToneTable {
public:
    // Lines "<code point in hex> <tones>" (e.g. "957F 3"); lines that do not
    // read so are passed over. Refused when no line reads.
    static Parsed<ToneTable> parse(const QByteArray& text);
    static ToneTable of(std::map<char32_t, ToneSet> tones) { return ToneTable(std::move(tones)); }

    ToneSet tones(char32_t character) const;
    int size() const { return static_cast<int>(table.size()); }

private:
    explicit ToneTable(std::map<char32_t, ToneSet> tones) : table(std::move(tones)) {}
    std::map<char32_t, ToneSet> table;
};

enum class ToneClass {
    level,   // 平: every reading in tone 1 or 2
    oblique, // 仄: every reading in tone 3 or 4
    unknown, // no reading, a neutral tone, or readings that disagree
};

ToneClass tone_class(const ToneTable& table, char32_t character);

// Whether the lines look swapped: the upper ends level and the lower oblique,
// both last characters certain. Lines of other characters than Han pass.
bool lines_look_swapped(const ToneTable& table, const QString& upper, const QString& lower);
