#pragma once

// The limits a typed couplet is checked against in the orders' and fleet's unit
// tests, without a glyph store: lines of at most seven characters, and every CJK
// character has strokes except 龘.
#include "planning/typed_couplet.h"

inline TypedCoupletLimits seven_character_limits() {
    TypedCoupletLimits l;
    l.max_characters = 7;
    l.has_strokes = [](char32_t c) { return c >= 0x4E00 && c <= 0x9FFF && c != 0x9F98; };
    return l;
}
