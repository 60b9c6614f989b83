#pragma once

// 画笔测试's pattern read from a photo: the paper found and seen square on, the eight
// strokes found on it, and the width of each measured along its middle.

#include "images/photo_refusal.h"
#include "images/stroke_sampler.h"

#include <opencv2/core.hpp>

#include <vector>

struct PatternStroke {
    double depth = 0;                  // the depth the pattern pressed it to
    double width = 0;                  // its measured width, in arm units
    double spread = 0;                 // how much the width varies along the measured part (IQR)
    std::vector<StrokeSample> samples; // pixels of `paper` below
};

struct PatternReading {
    PhotoProblem problem;
    std::vector<PatternStroke> strokes; // the pattern's order: from the left of the view
    cv::Mat paper;                      // the paper seen square on (grey, CV_32F)
    double pixels_per_unit = 0;
};

// Reads the pattern from a photo (8-bit BGR). Refuses, saying which, a photo without
// paper, without the eight strokes on it, or with the pattern running out of it.
PatternReading read_brush_pattern(const cv::Mat& bgr);
