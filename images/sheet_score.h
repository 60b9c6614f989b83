#pragma once

// A written line scored from a photo (or from armsim's own sheet): the paper found and
// seen square on, each character found where the line puts it, and its ink compared with
// the character's outline from the glyph store: the overlap of the two (intersection over
// union, the ink counted by its darkness) and the strokes whose outline the ink covers
// least.

#include "glyphs/glyph_record.h"
#include "images/photo_refusal.h"

#include <opencv2/core.hpp>

#include <vector>

struct StrokeCover {
    int stroke = 0;   // counted from 1, in stroke order
    double cover = 0; // share of the stroke's outline under ink, 0-1
};

struct CharacterScore {
    double overlap = 0;               // intersection over union of ink and outline, 0-1
    std::vector<StrokeCover> weakest; // the strokes least covered, the least first (up to 2)
    cv::Rect place;                   // where the character lies in `paper` below
};

struct SheetScore {
    PhotoProblem problem;
    std::vector<CharacterScore> characters;
    cv::Mat paper; // the paper seen square on, grey (CV_32F)
};

// The line as written: its glyphs in order, character i at sliding-table position
// spacing * i (the first at the paper's far end, at the top of the writer's view).
struct WrittenLine {
    std::vector<GlyphRecord> glyphs;
    double spacing = 150;
};

// Scores the line in the photo (8-bit BGR). When the photo holds several strips, the
// longest is taken. Refuses a photo without paper, or whose paper holds no ink where
// the line's characters would stand.
SheetScore score_written_line(const cv::Mat& bgr, const WrittenLine& line);

// The filled outline of a glyph in its stroke file's box, `scale` pixels per unit, in the
// writer's view (file x to the right, file y up): 255 inside. `stroke` >= 0 draws only
// that stroke (counted from 0).
cv::Mat glyph_outline(const GlyphRecord& glyph, double scale, int stroke = -1);
