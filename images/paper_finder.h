#pragma once

// Where the paper lies in a photo, and the paper seen square on: the perspective of a
// hand-held camera undone.

#include <opencv2/core.hpp>

#include <array>
#include <vector>

struct PaperQuad {
    // Corners in photo pixels: top left, top right, bottom right, bottom left as the
    // photo shows them (the paper turned by less than 45 degrees).
    std::array<cv::Point2f, 4> corners;
    bool touches_edge = false; // the paper runs out of the picture
    double area = 0;           // in photo pixels
};

// The sheets of paper in the photo: bright four-sided regions on a darker ground,
// large enough to write on, the largest first.
std::vector<PaperQuad> find_papers(const cv::Mat& bgr);

// The paper seen square on, as a grey picture (CV_32F, 0-255): its width and height are
// the mean lengths of the quad's opposite sides.
cv::Mat rectify_paper(const cv::Mat& bgr, const PaperQuad& paper);

// The paper's own brightness at every pixel of a grey picture (CV_32F), the ink taken
// away: its light falls off across a photo, so ink is measured against the paper around
// it. `ink_width` is about the widest ink in pixels. Noise averages out of it.
cv::Mat paper_level(const cv::Mat& grey, int ink_width);
