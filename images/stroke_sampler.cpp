#include "images/stroke_sampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Bilinear value at a point inside the picture.
double value_at(const cv::Mat& image, double x, double y) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const float* r0 = image.ptr<float>(y0);
    const float* r1 = image.ptr<float>(y0 + 1);
    return (r0[x0] * (1 - fx) + r0[x0 + 1] * fx) * (1 - fy) +
           (r1[x0] * (1 - fx) + r1[x0 + 1] * fx) * fy;
}

// From the first to the last place where the profile reaches half its darkest (the
// darkest taken over three neighbours, so one noisy value does not set it), with the
// crossings placed between the values either side.
double half_dark_extent(const std::vector<double>& ink) {
    const int n = int(ink.size());
    double peak = 0;
    for (int j = 1; j + 1 < n; ++j)
        peak = std::max(
            peak, (ink[std::size_t(j - 1)] + ink[std::size_t(j)] + ink[std::size_t(j + 1)]) / 3);
    if (peak < 0.15)
        return 0;
    const double half = peak / 2;
    int first = -1, last = -1;
    for (int j = 0; j < n; ++j)
        if (ink[std::size_t(j)] >= half) {
            if (first < 0)
                first = j;
            last = j;
        }
    if (first <= 0 || last >= n - 1)
        return double(n - 1); // the ink fills the window
    const auto between = [&](int outside, int inside) {
        const double a = ink[std::size_t(outside)], b = ink[std::size_t(inside)];
        return b > a ? (half - a) / (b - a) : 0.5;
    };
    const double left = first - 1 + between(first - 1, first);
    const double right = last + 1 - between(last + 1, last);
    return right - left;
}

} // namespace

std::vector<StrokeSample> sample_along_stroke(const cv::Mat& grey, const cv::Mat& paper,
                                              const std::vector<cv::Point2d>& centre_line,
                                              double half_window, double step,
                                              const InkLevels& levels) {
    std::vector<StrokeSample> samples;
    if (centre_line.size() < 2 || step <= 0 || half_window <= 1 || levels.ink_ratio >= 1)
        return samples;
    constexpr double across_step = 0.5;
    const int n = int(std::ceil(2 * half_window / across_step)) + 1;
    std::vector<double> ink(std::size_t(n), 0.0);
    double travelled = 0, next = 0;
    for (std::size_t k = 1; k < centre_line.size(); ++k) {
        const cv::Point2d a = centre_line[k - 1], b = centre_line[k];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length <= 0)
            continue;
        const cv::Point2d t = (b - a) / length, normal(-t.y, t.x);
        for (; next <= travelled + length; next += step) {
            const cv::Point2d at = a + t * (next - travelled);
            bool inside = true;
            double sum = 0, moment = 0;
            for (int j = 0; j < n && inside; ++j) {
                const cv::Point2d p = at + normal * (-half_window + j * across_step);
                inside = p.x >= 0 && p.y >= 0 && p.x < grey.cols - 1 && p.y < grey.rows - 1;
                if (!inside)
                    break;
                const double light = value_at(paper, p.x, p.y);
                const double full = light * (1 - levels.ink_ratio);
                const double v = full > 0 ? (light - value_at(grey, p.x, p.y)) / full : 0;
                ink[std::size_t(j)] = v;
                sum += v;
                moment += std::max(v, 0.0) * j;
            }
            if (!inside)
                continue;
            StrokeSample s;
            s.along = next;
            s.width = std::max(0.0, sum * across_step);
            double weight = 0;
            for (double v : ink)
                weight += std::max(v, 0.0);
            const double middle = weight > 0 ? moment / weight : (n - 1) / 2.0;
            s.centre = at + normal * (-half_window + middle * across_step);
            // The core: the middle half of the ink's width around its middle.
            const int reach = std::max(1, int(s.width / 4 / across_step));
            double core = 0;
            int counted = 0;
            for (int j = int(std::lround(middle)) - reach; j <= int(std::lround(middle)) + reach;
                 ++j)
                if (j >= 0 && j < n) {
                    core += ink[std::size_t(j)];
                    ++counted;
                }
            s.darkness = counted ? std::clamp(core / counted, 0.0, 1.0) : 0;
            s.extent = half_dark_extent(ink) * across_step;
            samples.push_back(s);
        }
        travelled += length;
    }
    return samples;
}
