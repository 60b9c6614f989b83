#pragma once

// Why a photo cannot be read. The reading code says which; ui/ words it for the operator.

#include <string>

enum class PhotoRefusal {
    none,
    not_an_image,        // neither JPEG nor PNG, or no picture in it
    damaged,             // a JPEG or PNG whose data breaks off or does not decode
    too_small,           // too few pixels to see a pattern in
    too_large,           // more pixels than a camera gives
    no_paper,            // no sheet of paper lies in it
    no_pattern,          // paper, but not the eight strokes of the test pattern
    pattern_cut_off,     // the pattern runs out of the picture
    no_writing,          // paper, but not the characters that were written
    no_long_stroke,      // the eight strokes, but not the long stroke below them
    long_stroke_cut_off, // the long stroke runs out of the picture
};

// What a reading function returns beside its value: none, or the refusal and its detail.
struct PhotoProblem {
    PhotoRefusal refusal = PhotoRefusal::none;
    std::string detail; // for the log, in English
    explicit operator bool() const { return refusal != PhotoRefusal::none; }
};
