#pragma once

#include <QString>

#include <array>
#include <vector>

// One built-in couplet: its two lines and the glyph id of every character.
struct Couplet {
    QString upper_text;
    QString lower_text;
    std::vector<int> glyph_ids; // upper line first; its first 7 ids are the upper line

    // The button label: upper line above lower line.
    QString label() const { return upper_text + QLatin1Char('\n') + lower_text; }
};

constexpr int couplet_count = 10;
constexpr int upper_line_length = 7;

// The ten couplets, in button order.
const std::array<Couplet, couplet_count>& couplet_table();

// The glyph ids of the built-in couplets' stroke files: 1 to 115.
constexpr int builtin_glyph_count = 115;
// The character a built-in glyph id stands for, read off the couplet table; 0
// for an id no couplet uses.
char32_t builtin_glyph_character(int glyph_id);
