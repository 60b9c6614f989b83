#pragma once

// Ink measured along one stroke of a picture seen square on: at steps along its centre
// line, across it, how wide the ink lies and how dark its core is. The brush's width
// calibration reads widths with it; reading how much ink a long stroke leaves as the
// brush runs dry reads the darkness.

#include <opencv2/core.hpp>

#include <vector>

struct StrokeSample {
    double along = 0;    // pixels from the centre line's start
    cv::Point2d centre;  // where the ink's middle lies across the line
    double width = 0;    // how much ink lies across, in pixels of full ink
    double extent = 0;   // from edge to edge, where the ink is half as dark as at its
                         // darkest, in pixels: the width however dark or streaky the ink
    double darkness = 0; // 0 (paper) to 1 (full ink): the mean over the ink's middle half
};

struct InkLevels {
    // The ink's brightness as a share of the paper's around it (0.1 for black ink).
    double ink_ratio = 0.1;
};

// Samples the ink along `centre_line` (pixels of `grey`, CV_32F) every `step` pixels: at
// each sample the ink across the line within `half_window` either side, against the
// paper's own brightness there (`paper`, as paper_level gives it), so uneven light takes
// nothing from the width and noise averages out. A sample whose window leaves the
// picture is left out.
std::vector<StrokeSample> sample_along_stroke(const cv::Mat& grey, const cv::Mat& paper,
                                              const std::vector<cv::Point2d>& centre_line,
                                              double half_window, double step,
                                              const InkLevels& levels);
