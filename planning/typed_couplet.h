#pragma once

// A couplet the operator types: both lines cleaned of blanks and punctuation,
// then checked against the stroke data and what the paper and the sliding
// table allow. Pure: where the stroke data comes from is given.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What a typed couplet is checked against.
struct TypedCoupletLimits {
    // The most characters a line may have ([writing] maxCharacters).
    int max_characters = 9;
    // The spacing field, when it holds a number: character n of a line (from 0)
    // lies at spacing x n on the sliding table, which reaches 0 to 1200.
    std::optional<double> spacing;
    // Whether a character has stroke data.
    std::function<bool(char32_t)> has_strokes;
    // Said after the missing characters, when there is a reason (no glyph store).
    QString missing_note;
};

// A couplet that passed the checks.
struct TypedCouplet {
    QString upper;
    QString lower;
    // The glyph of every character, upper line first: its code point.
    std::vector<int> glyphs;
    int upper_length = 0;
};

struct TypedCoupletCheck {
    std::optional<TypedCouplet> couplet;
    QString refusal; // the operator's message when refused
    // What cleaning left out of both lines besides blanks, punctuation and
    // invisible characters (left_out_characters).
    QStringList left_out;
};

// A line without blanks, punctuation, ASCII and invisible characters.
QString clean_couplet_line(const QString& line);

// The characters clean_couplet_line leaves out that the operator may have
// meant to write (Latin letters, digits, symbols), each once, in the order
// typed; a character without a picture of its own is named by its code (U+E000).
QStringList left_out_characters(const QString& line);

// The longest line the limits allow: the setting, and no more characters than
// the sliding table can place at spacing x (n - 1). At least 1.
int line_character_limit(const TypedCoupletLimits& limits);

// Cleans both lines and checks them in this order: an empty line, characters
// without stroke data (all named once, in order), a line past the limit.
TypedCoupletCheck check_typed_couplet(const QString& upper, const QString& lower,
                                      const TypedCoupletLimits& limits);
