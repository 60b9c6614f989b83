#pragma once

// The brush's ink read from 画笔测试's long stroke, written on one fresh dip: how dark the
// ink lies along it as the load runs out. From the ink laid so far and the darkness
// there follow the load's size in units of stroke area and the density against the load
// left. Where the stroke breaks into streaks it is read no further: the load at which a
// brush runs dry is not told apart from the fade well enough to fit, so it is kept.

#include "base/parsed.h"
#include "images/brush_pattern.h"
#include "planning/ink_figures.h"

#include <QString>

#include <optional>
#include <vector>

struct InkSample {
    double area = 0;      // stroke area written before it since the dip (length times width)
    double darkness = 0;  // against the stroke's fresh start, 1 there
    bool streaky = false; // the ink broken into streaks around it
};

struct LongStrokeReading {
    PhotoProblem problem;
    double width = 0; // the stroke's width, in arm units
    std::vector<InkSample> samples;
};

// Samples the long stroke along its known centre line, placed on the paper by the
// short strokes' places in `pattern` (a reading without its problem). Refuses a paper
// without the long stroke, or where it runs out of the picture.
LongStrokeReading read_long_stroke(const PatternReading& pattern);

struct InkFit {
    InkFigures figures;    // use 1: the load counts in units of stroke area
    double black_area = 0; // stroke area written before the ink starts to fade
    double faintest = 1;   // the faintest ink read before the stroke went dry or ended
    double rms = 0;        // the darkness read against the fitted figures'
};

// Fits the figures to the samples, `dry_below` kept; refused when the stroke does not
// fade enough to tell the load.
Parsed<InkFit> fit_ink(const std::vector<InkSample>& samples, double dry_below);

// The figures in settings.ini's [brush] form, one "key=value" line each.
QString ink_figures_text(const InkFigures& figures);
