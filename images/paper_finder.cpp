#include "images/paper_finder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int working_side = 1000; // the paper is looked for at this size

// The quad's corners in the order top left, top right, bottom right, bottom left.
std::array<cv::Point2f, 4> in_order(const std::vector<cv::Point2f>& quad, double to_photo) {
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

// A line a x + b y = c with (a, b) of unit length.
struct EdgeLine {
    double a = 0, b = 0, c = 0;
};

// The paper's edge between two rough corners, found in the full picture: along the side,
// the place of steepest change across it, fitted by a line; the rough side when the edge
// is not seen clearly.
EdgeLine refined_edge(const cv::Mat& grey, cv::Point2f from, cv::Point2f to, double reach) {
    const cv::Point2d d(to.x - from.x, to.y - from.y);
    const double length = std::hypot(d.x, d.y);
    const cv::Point2d t = d / length, n(-t.y, t.x);
    EdgeLine rough{n.x, n.y, n.x * from.x + n.y * from.y};
    if (length < 20)
        return rough;
    std::vector<cv::Point2d> found;
    constexpr int samples = 60;
    for (int k = 0; k < samples; ++k) {
        const double along = length * (0.1 + 0.8 * k / (samples - 1));
        const cv::Point2d base = cv::Point2d(from) + t * along;
        double best = 0, best_at = 0;
        double before = -1;
        for (double s = -reach; s <= reach; s += 0.5) {
            const cv::Point2d p = base + n * s;
            if (p.x < 1 || p.y < 1 || p.x >= grey.cols - 2 || p.y >= grey.rows - 2) {
                before = -1;
                continue;
            }
            cv::Mat patch;
            cv::getRectSubPix(grey, cv::Size(1, 1), cv::Point2f(float(p.x), float(p.y)), patch,
                              CV_32F);
            const double value = patch.at<float>(0, 0);
            // Inside lies along +n: the paper's edge is where it grows brightest.
            if (before >= 0 && value - before > best) {
                best = value - before;
                best_at = s - 0.25;
            }
            before = value;
        }
        if (best > 8)
            found.push_back(base + n * best_at);
    }
    if (found.size() < samples / 3)
        return rough;
    // A line through the points, the farthest quarter dropped once.
    for (int pass = 0; pass < 2; ++pass) {
        cv::Vec4f fit;
        cv::Mat points(int(found.size()), 1, CV_64FC2, found.data());
        points.convertTo(points, CV_32FC2);
        cv::fitLine(points, fit, cv::DIST_L2, 0, 0.01, 0.01);
        EdgeLine line{-fit[1], fit[0], -fit[1] * fit[2] + fit[0] * fit[3]};
        if (pass == 1)
            return line;
        std::vector<std::pair<double, cv::Point2d>> by_distance;
        for (const cv::Point2d& p : found)
            by_distance.push_back({std::abs(line.a * p.x + line.b * p.y - line.c), p});
        std::sort(by_distance.begin(), by_distance.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        found.clear();
        for (std::size_t k = 0; k < by_distance.size() * 3 / 4; ++k)
            found.push_back(by_distance[k].second);
    }
    return rough;
}

std::optional<cv::Point2f> crossing(const EdgeLine& p, const EdgeLine& q) {
    const double det = p.a * q.b - p.b * q.a;
    if (std::abs(det) < 1e-9)
        return std::nullopt;
    return cv::Point2f(float((p.c * q.b - p.b * q.c) / det), float((p.a * q.c - p.c * q.a) / det));
}

double distance(cv::Point2f a, cv::Point2f b) {
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

double distance_to_segment(cv::Point2f p, cv::Point2f a, cv::Point2f b, double* along) {
    const cv::Point2d d(b.x - a.x, b.y - a.y), q(p.x - a.x, p.y - a.y);
    const double t = std::clamp((q.x * d.x + q.y * d.y) / std::max(1e-9, d.dot(d)), 0.0, 1.0);
    *along = t;
    return std::hypot(q.x - t * d.x, q.y - t * d.y);
}

// The quad's sides fitted to the contour: each side a line through the contour points
// nearest it, away from its ends. Douglas-Peucker keeps a corner only to within its
// tolerance, which on a narrow strip can cut a corner off by many pixels; the rough quad
// when the sides cannot be fitted.
std::vector<cv::Point2f> fitted_quad(const std::vector<cv::Point>& contour,
                                     const std::vector<cv::Point>& rough) {
    std::vector<cv::Point2f> corners(rough.begin(), rough.end());
    for (int pass = 0; pass < 2; ++pass) {
        std::array<std::vector<cv::Point2f>, 4> near;
        for (const cv::Point& point : contour) {
            const cv::Point2f p(point);
            int side = -1;
            double best = 1e30, best_along = 0;
            for (int k = 0; k < 4; ++k) {
                double along = 0;
                const double d = distance_to_segment(p, corners[std::size_t(k)],
                                                     corners[std::size_t((k + 1) % 4)], &along);
                if (d < best) {
                    best = d;
                    side = k;
                    best_along = along;
                }
            }
            if (best_along > 0.1 && best_along < 0.9)
                near[std::size_t(side)].push_back(p);
        }
        std::array<EdgeLine, 4> sides;
        for (int k = 0; k < 4; ++k) {
            if (near[std::size_t(k)].size() < 5)
                return std::vector<cv::Point2f>(rough.begin(), rough.end());
            cv::Vec4f fit;
            cv::fitLine(near[std::size_t(k)], fit, cv::DIST_HUBER, 0, 0.01, 0.01);
            sides[std::size_t(k)] = {-fit[1], fit[0], -fit[1] * fit[2] + fit[0] * fit[3]};
        }
        std::vector<cv::Point2f> next(4);
        for (int k = 0; k < 4; ++k) {
            const std::optional<cv::Point2f> corner =
                crossing(sides[std::size_t((k + 3) % 4)], sides[std::size_t(k)]);
            const double side =
                distance(corners[std::size_t(k)], corners[std::size_t((k + 1) % 4)]);
            if (!corner || distance(*corner, corners[std::size_t(k)]) > 0.5 * side)
                return std::vector<cv::Point2f>(rough.begin(), rough.end());
            next[std::size_t(k)] = *corner;
        }
        corners = next;
    }
    return corners;
}

} // namespace

// The corners moved onto the paper's edges as the full picture shows them.
void refine_corners(const cv::Mat& bgr, PaperQuad& paper) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    auto& c = paper.corners;
    const double reach = std::max(4.0, 0.004 * std::max(bgr.cols, bgr.rows));
    std::array<EdgeLine, 4> sides;
    for (int k = 0; k < 4; ++k)
        sides[std::size_t(k)] =
            refined_edge(grey, c[std::size_t(k)], c[std::size_t((k + 1) % 4)], reach);
    std::array<cv::Point2f, 4> refined = c;
    for (int k = 0; k < 4; ++k) {
        const std::optional<cv::Point2f> corner =
            crossing(sides[std::size_t((k + 3) % 4)], sides[std::size_t(k)]);
        if (!corner || distance(*corner, c[std::size_t(k)]) > 3 * reach)
            return; // the edges do not meet near the rough corners: keep those
        refined[std::size_t(k)] = *corner;
    }
    c = refined;
}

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
    cv::findContours(bright, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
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
        paper.corners = in_order(fitted_quad(contour, quad), 1 / shrink);
        paper.area = area / (shrink * shrink);
        for (const cv::Point& p : contour)
            if (p.x <= 2 || p.y <= 2 || p.x >= small.cols - 3 || p.y >= small.rows - 3)
                paper.touches_edge = true;
        if (!paper.touches_edge)
            refine_corners(bgr, paper);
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
