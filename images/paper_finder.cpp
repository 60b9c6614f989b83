#include "images/paper_finder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr int working_side = 1000; // the paper is looked for at this size

// The quad's corners in the order top left, top right, bottom right, bottom left.
std::array<cv::Point2f, 4> in_order(const std::vector<cv::Point>& quad, double to_photo) {
    std::array<cv::Point2f, 4> p;
    for (int k = 0; k < 4; ++k)
        p[k] = cv::Point2f(float(quad[k].x * to_photo), float(quad[k].y * to_photo));
    std::array<cv::Point2f, 4> out;
    const auto by = [&](auto key) {
        return *std::min_element(
            p.begin(), p.end(),
            [&](const cv::Point2f& a, const cv::Point2f& b) { return key(a) < key(b); });
    };
    out[0] = by([](const cv::Point2f& q) { return q.x + q.y; });
    out[1] = by([](const cv::Point2f& q) { return q.y - q.x; });
    out[2] = by([](const cv::Point2f& q) { return -(q.x + q.y); });
    out[3] = by([](const cv::Point2f& q) { return q.x - q.y; });
    return out;
}

double distance(cv::Point2f a, cv::Point2f b) {
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

} // namespace

std::vector<PaperQuad> find_papers(const cv::Mat& bgr) {
    const double shrink = std::min(1.0, double(working_side) / std::max(bgr.cols, bgr.rows));
    cv::Mat small, grey;
    cv::resize(bgr, small, cv::Size(), shrink, shrink, cv::INTER_AREA);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    cv::Mat bright;
    const double threshold =
        cv::threshold(grey, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // A picture of one grey (no contrast) holds no paper.
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    if (deviation[0] < 8 || threshold <= 0)
        return {};
    cv::morphologyEx(bright, bright, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bright, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    const double image_area = double(small.cols) * small.rows;
    std::vector<PaperQuad> papers;
    for (const std::vector<cv::Point>& contour : contours) {
        const double area = cv::contourArea(contour);
        if (area < 0.02 * image_area || area > 0.98 * image_area)
            continue;
        std::vector<cv::Point> hull, quad;
        cv::convexHull(contour, hull);
        const double perimeter = cv::arcLength(hull, true);
        for (double share = 0.01; share <= 0.08 && quad.size() != 4; share += 0.005)
            cv::approxPolyDP(hull, quad, share * perimeter, true);
        if (quad.size() != 4)
            continue;
        // A paper fills most of its quad; a blob of light does not.
        if (area < 0.85 * cv::contourArea(quad))
            continue;
        PaperQuad paper;
        paper.corners = in_order(quad, 1 / shrink);
        paper.area = area / (shrink * shrink);
        for (const cv::Point& p : contour)
            if (p.x <= 2 || p.y <= 2 || p.x >= small.cols - 3 || p.y >= small.rows - 3)
                paper.touches_edge = true;
        papers.push_back(paper);
    }
    std::sort(papers.begin(), papers.end(),
              [](const PaperQuad& a, const PaperQuad& b) { return a.area > b.area; });
    return papers;
}

cv::Mat rectify_paper(const cv::Mat& bgr, const PaperQuad& paper) {
    const auto& c = paper.corners;
    const int width = int(std::lround((distance(c[0], c[1]) + distance(c[3], c[2])) / 2));
    const int height = int(std::lround((distance(c[0], c[3]) + distance(c[1], c[2])) / 2));
    const std::vector<cv::Point2f> from(c.begin(), c.end());
    const std::vector<cv::Point2f> to{
        {0, 0}, {float(width), 0}, {float(width), float(height)}, {0, float(height)}};
    cv::Mat grey, flat;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::warpPerspective(grey, flat, cv::getPerspectiveTransform(from, to), cv::Size(width, height),
                        cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    flat.convertTo(flat, CV_32F);
    return flat;
}

cv::Mat paper_level(const cv::Mat& grey, int ink_width) {
    // The brightest around each pixel, over more than the widest ink: the paper where
    // ink covers it, but lifted by the noise's peaks. The light changes slowly, so this
    // works on a smaller picture.
    const int k = std::max(3, ink_width * 2 + 1);
    const double shrink = std::min(1.0, 24.0 / k);
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), shrink, shrink, cv::INTER_AREA);
    const int ks = std::max(3, int(k * shrink) | 1);
    cv::Mat top;
    cv::dilate(small, top, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(ks, ks)));
    cv::blur(top, top, cv::Size(ks, ks));
    cv::resize(top, top, grey.size(), 0, 0, cv::INTER_LINEAR);
    // Brought down to the mean of the bare paper around each pixel: away from the ink
    // and its blurred edges, where noise is as often above as below.
    cv::Mat ratio = grey / top;
    cv::Mat bare = ratio > 0.8;
    cv::Mat inked = ratio < 0.8;
    cv::dilate(inked, inked, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    bare.setTo(0, inked);
    cv::Mat weight;
    bare.convertTo(weight, CV_32F, 1.0 / 255);
    cv::Mat weighted = ratio.mul(weight);
    const int kb = std::max(15, k) | 1;
    cv::blur(weighted, weighted, cv::Size(kb, kb));
    cv::blur(weight, weight, cv::Size(kb, kb));
    cv::Mat mean = weighted / cv::max(weight, 1e-3);
    mean.setTo(0.95, weight < 0.02); // no bare paper near: the usual share
    return top.mul(mean);
}
