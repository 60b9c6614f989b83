#include "images/brush_pattern.h"

#include "glyphs/brush_test_pattern.h"
#include "images/paper_finder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Candidate {
    cv::Rect box;
    cv::Point2d centroid;
    int label = 0;
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1) + 0.5)];
}

PatternReading refused(PhotoRefusal refusal, std::string detail) {
    PatternReading reading;
    reading.problem = PhotoProblem{refusal, std::move(detail)};
    return reading;
}

// Whether the strokes stand as the pattern's do: evenly apart, alike in length, side by side.
bool evenly_spaced(const std::vector<Candidate>& strokes) {
    if (strokes.size() < 2)
        return true;
    std::vector<double> gaps, heights;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        heights.push_back(strokes[k].box.height);
        if (k > 0)
            gaps.push_back(strokes[k].centroid.x - strokes[k - 1].centroid.x);
    }
    const double gap = median(gaps), height = median(heights);
    for (double g : gaps)
        if (std::abs(g - gap) > 0.25 * gap)
            return false;
    for (const Candidate& c : strokes)
        if (std::abs(c.box.height - height) > 0.3 * height ||
            std::abs(c.centroid.y - strokes.front().centroid.y) > 0.3 * height)
            return false;
    return true;
}

// The centre line of a stroke's pixels: x against y by least squares.
std::vector<cv::Point2d> centre_line(const cv::Mat& labels, const Candidate& c, double from,
                                     double to) {
    double n = 0, sy = 0, sx = 0, syy = 0, sxy = 0;
    for (int y = c.box.y; y < c.box.y + c.box.height; ++y) {
        const int* row = labels.ptr<int>(y);
        for (int x = c.box.x; x < c.box.x + c.box.width; ++x)
            if (row[x] == c.label) {
                n += 1;
                sy += y;
                sx += x;
                syy += double(y) * y;
                sxy += double(x) * y;
            }
    }
    const double slope =
        n > 1 && (n * syy - sy * sy) > 0 ? (n * sxy - sx * sy) / (n * syy - sy * sy) : 0;
    const double x0 = n > 0 ? (sx - slope * sy) / n : c.centroid.x;
    const double y_top = c.box.y + from * c.box.height, y_bottom = c.box.y + to * c.box.height;
    return {{x0 + slope * y_top, y_top}, {x0 + slope * y_bottom, y_bottom}};
}

} // namespace

PatternReading read_brush_pattern(const cv::Mat& bgr) {
    const std::vector<PaperQuad> papers = find_papers(bgr);
    if (papers.empty())
        return refused(PhotoRefusal::no_paper, "no sheet of paper found in the photo");
    const PaperQuad& paper = papers.front();
    PatternReading reading;
    reading.paper = rectify_paper(bgr, paper);
    const cv::Mat& grey = reading.paper;
    const cv::Mat level = paper_level(grey, std::max(5, grey.cols / 8));

    // Ink: clearly darker than the paper around it; the paper's rim left out, where the
    // table may show past the found edge.
    cv::Mat ink = (grey / level) < 0.6;
    const int rim = std::max(2, std::min(grey.cols, grey.rows) / 80);
    ink(cv::Rect(0, 0, grey.cols, rim)).setTo(0);
    ink(cv::Rect(0, grey.rows - rim, grey.cols, rim)).setTo(0);
    ink(cv::Rect(0, 0, rim, grey.rows)).setTo(0);
    ink(cv::Rect(grey.cols - rim, 0, rim, grey.rows)).setTo(0);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    std::vector<Candidate> strokes;
    for (int k = 1; k < count; ++k) {
        const cv::Rect box(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                           stats.at<int>(k, cv::CC_STAT_WIDTH),
                           stats.at<int>(k, cv::CC_STAT_HEIGHT));
        // A stroke of the pattern: upright, long against its width and the paper.
        if (box.height >= 0.12 * grey.rows && box.height >= 2.5 * box.width)
            strokes.push_back({box, {centroids.at<double>(k, 0), centroids.at<double>(k, 1)}, k});
    }
    std::sort(strokes.begin(), strokes.end(),
              [](const Candidate& a, const Candidate& b) { return a.centroid.x < b.centroid.x; });
    const std::vector<double>& depths = brush_test_depths();
    const std::size_t wanted = depths.size();
    const auto at_rim = [&](const Candidate& c) {
        return c.box.x <= rim + 1 || c.box.y <= rim + 1 ||
               c.box.x + c.box.width >= grey.cols - rim - 1 ||
               c.box.y + c.box.height >= grey.rows - rim - 1;
    };
    const bool regular = evenly_spaced(strokes);
    bool cut = false;
    for (const Candidate& c : strokes)
        cut = cut || at_rim(c);
    // Paper running out of the picture is not seen square on, so the strokes left need
    // not stand evenly.
    if (paper.touches_edge && !strokes.empty() && (strokes.size() < wanted || cut))
        return refused(PhotoRefusal::pattern_cut_off,
                       "the paper runs out of the photo and " + std::to_string(strokes.size()) +
                           " of the pattern's " + std::to_string(wanted) + " strokes are seen");
    if (strokes.size() != wanted || !regular)
        return refused(PhotoRefusal::no_pattern, std::to_string(strokes.size()) +
                                                     " upright strokes found on the paper" +
                                                     (regular ? "" : ", not evenly spaced") +
                                                     "; the pattern has " + std::to_string(wanted));

    // Scale across the strokes, from their spacing on the paper.
    const double pattern_gap = brush_test_stroke(1).x - brush_test_stroke(0).x;
    const double gap_px =
        (strokes.back().centroid.x - strokes.front().centroid.x) / double(wanted - 1);
    reading.pixels_per_unit = gap_px / pattern_gap;

    // The ink's own darkness, from the core of the widest stroke's middle.
    InkLevels levels;
    {
        const Candidate& wide = *std::max_element(
            strokes.begin(), strokes.end(),
            [](const Candidate& a, const Candidate& b) { return a.box.width < b.box.width; });
        std::vector<double> core;
        const int x0 = wide.box.x + wide.box.width / 3, x1 = wide.box.x + 2 * wide.box.width / 3;
        for (int y = wide.box.y + wide.box.height / 4; y < wide.box.y + 3 * wide.box.height / 4;
             ++y)
            for (int x = x0; x <= x1; ++x)
                if (labels.at<int>(y, x) == wide.label)
                    core.push_back(grey.at<float>(y, x) / level.at<float>(y, x));
        if (core.size() >= 20)
            levels.ink_ratio = std::clamp(median(core), 0.0, 0.6);
    }

    for (std::size_t k = 0; k < wanted; ++k) {
        PatternStroke stroke;
        stroke.depth = depths[k];
        // The middle half of the stroke: past the press at its start and the lift at its end.
        const std::vector<cv::Point2d> line = centre_line(labels, strokes[k], 0.25, 0.75);
        stroke.samples = sample_along_stroke(grey, level, line, gap_px / 2, 2, levels);
        std::vector<double> widths;
        for (const StrokeSample& s : stroke.samples)
            widths.push_back(s.extent / reading.pixels_per_unit);
        if (widths.size() < 5)
            return refused(PhotoRefusal::no_pattern,
                           "stroke " + std::to_string(k + 1) + " is too short to measure");
        stroke.width = median(widths);
        stroke.spread = quantile(widths, 0.75) - quantile(widths, 0.25);
        reading.strokes.push_back(std::move(stroke));
    }
    return reading;
}
