#include "images/ink_fit.h"

#include "glyphs/brush_test_pattern.h"
#include "images/paper_finder.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

LongStrokeReading refused(PhotoRefusal refusal, std::string detail) {
    LongStrokeReading reading;
    reading.problem = PhotoProblem{refusal, std::move(detail)};
    return reading;
}

// Sampled every unit of path; the window reaches 6 units either side, short of the
// next row's ink (16 apart, about 10 wide).
constexpr double step_units = 1;
constexpr double half_window_units = 6;
// Past a corner the window sees the row before or after: left out this far either side.
constexpr double corner_reach = 8;
// A streak: darkness jumping between neighbouring samples by this share of the fresh ink.
constexpr double streak_jump = 0.05;

} // namespace

LongStrokeReading read_long_stroke(const PatternReading& pattern) {
    const std::vector<double>& depths = brush_test_depths();
    if (pattern.problem)
        return refused(pattern.problem.refusal, pattern.problem.detail);
    if (pattern.strokes.size() != depths.size() || pattern.paper.empty())
        return refused(PhotoRefusal::no_pattern, "the short strokes were not read");
    // Where the paper's file units lie in the picture, from the short strokes' middles:
    // their spacing and slant give the scale and turn, their middles the place.
    double fx_mean = 0;
    cv::Point2d p_mean(0, 0);
    std::vector<cv::Point2d> middles;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        cv::Point2d m(0, 0);
        for (const StrokeSample& s : pattern.strokes[k].samples)
            m += s.centre;
        m /= double(std::max<std::size_t>(1, pattern.strokes[k].samples.size()));
        middles.push_back(m);
        fx_mean += brush_test_stroke(int(k)).x;
        p_mean += m;
    }
    fx_mean /= double(depths.size());
    p_mean /= double(depths.size());
    double sxx = 0;
    cv::Point2d sxp(0, 0);
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const double dx = brush_test_stroke(int(k)).x - fx_mean;
        sxx += dx * dx;
        sxp += (middles[k] - p_mean) * dx;
    }
    const cv::Point2d along_x = sxp / sxx;            // pixels per file unit of x
    const cv::Point2d along_y(along_x.y, -along_x.x); // file y runs up the picture
    const double fy_middle = (brush_test_stroke(0).y_top + brush_test_stroke(0).y_bottom) / 2;
    const auto to_pixel = [&](double fx, double fy) {
        return p_mean + along_x * (fx - fx_mean) + along_y * (fy - fy_middle);
    };
    const double ppu = std::hypot(along_x.x, along_x.y);

    const BrushTestLongStroke& stroke = brush_test_long_stroke();
    std::vector<cv::Point2d> line;
    std::vector<double> corners_at; // path length to each inner corner, in units
    double length = 0;
    const auto corners = stroke.corners();
    for (std::size_t k = 0; k < corners.size(); ++k) {
        if (k > 0) {
            length += std::hypot(corners[k].first - corners[k - 1].first,
                                 corners[k].second - corners[k - 1].second);
            if (k + 1 < corners.size())
                corners_at.push_back(length);
        }
        line.push_back(to_pixel(corners[k].first, corners[k].second));
    }
    const cv::Mat& grey = pattern.paper;
    const cv::Mat level = paper_level(grey, std::max(5, grey.cols / 8));
    // Darkness against the paper itself: the fresh start sets what full ink is.
    const std::vector<StrokeSample> raw = sample_along_stroke(
        grey, level, line, half_window_units * ppu, step_units * ppu, InkLevels{0.0});
    const std::size_t expected = std::size_t(length / step_units) + 1;
    if (raw.size() + 2 < expected)
        return refused(PhotoRefusal::long_stroke_cut_off,
                       std::to_string(expected - raw.size()) + " of the long stroke's " +
                           std::to_string(expected) + " places lie outside the photo");

    // The fresh ink: past the press at the start, before any fade.
    std::vector<double> start_dark, start_width;
    for (const StrokeSample& s : raw) {
        const double at = s.along / ppu;
        if (at >= 5 && at <= 35) {
            start_dark.push_back(s.darkness);
            start_width.push_back(s.extent / ppu);
        }
    }
    const double fresh = median(start_dark);
    LongStrokeReading reading;
    // As wide as the deepest short stroke, pressed as deep: read there, where the scale
    // was measured, rather than where the paper may not lie quite flat.
    reading.width = pattern.strokes.back().width;
    if (fresh < 0.3 || median(start_width) < 0.5 * reading.width)
        return refused(PhotoRefusal::no_long_stroke,
                       "no ink where the long stroke starts (darkness " + std::to_string(fresh) +
                           ", width " + std::to_string(median(start_width)) + ")");
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const double at = raw[k].along / ppu;
        bool near_corner = false;
        for (double c : corners_at)
            near_corner = near_corner || std::abs(at - c) < corner_reach;
        if (near_corner)
            continue;
        InkSample s;
        s.area = at * reading.width;
        s.darkness = raw[k].darkness / fresh;
        // Broken ink: its darkness leaps from one neighbour to the next.
        double jumps = 0;
        int counted = 0;
        for (std::size_t j = k >= 3 ? k - 3 : 0; j + 1 < raw.size() && j < k + 3; ++j) {
            jumps += std::abs(raw[j + 1].darkness - raw[j].darkness) / fresh;
            ++counted;
        }
        s.streaky = counted > 0 && jumps / counted > streak_jump;
        reading.samples.push_back(s);
    }
    return reading;
}

Parsed<InkFit> fit_ink(const std::vector<InkSample>& samples, double dry_below) {
    // Wet ink: up to where most samples around are streaky.
    std::size_t wet = samples.size();
    for (std::size_t k = 0; k + 5 <= samples.size(); ++k) {
        int streaky = 0;
        for (std::size_t j = k; j < k + 5; ++j)
            streaky += samples[j].streaky;
        if (streaky >= 4) {
            wet = k;
            break;
        }
    }
    if (wet < 20) {
        return Parsed<InkFit>::refused(
            QStringLiteral("the long stroke breaks into streaks from its start"));
    }
    // Darkness smoothed over 7 samples, so noise and a speck do not set a crossing.
    std::vector<double> area, dark;
    for (std::size_t k = 0; k < wet; ++k) {
        std::vector<double> around;
        for (std::size_t j = k >= 3 ? k - 3 : 0; j < wet && j <= k + 3; ++j)
            around.push_back(samples[j].darkness);
        area.push_back(samples[k].area);
        dark.push_back(std::clamp(median(around), 0.0, 1.0));
    }
    const double end_dark = dark.back();
    if (end_dark > 0.6) {
        return Parsed<InkFit>::refused(
            QStringLiteral("the long stroke is still %1 of its fresh darkness at its end: "
                           "the load is larger than it shows")
                .arg(end_dark, 0, 'f', 2));
    }
    // The ink laid, in units of full-density area, as the stroke goes.
    std::vector<double> laid(dark.size(), 0.0);
    for (std::size_t k = 1; k < dark.size(); ++k)
        laid[k] = laid[k - 1] + (area[k] - area[k - 1]) * (dark[k] + dark[k - 1]) / 2;
    // The fade's tail: ln(darkness) falls along the area at a steady rate once the
    // density falls with the load toward an empty brush, which leaves darkness times
    // that length of area still in the brush.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < dark.size(); ++k)
        if (dark[k] <= 0.8 && dark[k] >= std::max(0.05, end_dark)) {
            const double y = std::log(dark[k]);
            n += 1;
            sx += area[k];
            sy += y;
            sxx += area[k] * area[k];
            sxy += area[k] * y;
        }
    const double slope =
        n >= 5 && n * sxx - sx * sx > 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    if (slope >= 0) {
        return Parsed<InkFit>::refused(
            QStringLiteral("the long stroke's ink does not fade steadily"));
    }
    const double fade = -1 / slope;
    const double end_fit = std::exp((sy - slope * sx) / n + slope * area.back());
    InkFit fit;
    fit.faintest = end_dark;
    InkFigures& f = fit.figures;
    f.use = 1;
    f.capacity = laid.back() + end_fit * fade;
    const auto load_at = [&](std::size_t k) { return 1 - laid[k] / f.capacity; };
    // The density against the load: full black down to where the fade starts, then as
    // read at a few darknesses, and to none at an empty brush.
    std::size_t knee = 0;
    while (knee + 1 < dark.size() && dark[knee + 1] >= 0.98)
        ++knee;
    fit.black_area = area[knee];
    std::vector<InkFigures::Point> points{{1, 1}, {load_at(knee), 1}};
    for (const double level : {0.8, 0.6, 0.4, 0.2}) {
        if (level < end_dark)
            break;
        std::size_t k = knee;
        while (k + 1 < dark.size() && dark[k] > level)
            ++k;
        points.push_back({load_at(k), dark[k]});
    }
    points.push_back({0, 0});
    std::reverse(points.begin(), points.end());
    // Loads increasing by at least 0.02 and densities not falling, as settings require.
    f.density.clear();
    for (const InkFigures::Point& p : points) {
        const InkFigures::Point q{std::clamp(p.load, 0.0, 1.0), std::clamp(p.density, 0.0, 1.0)};
        if (!f.density.empty() && q.load < f.density.back().load + 0.02 && q.load < 1)
            continue;
        if (!f.density.empty() && q.load < f.density.back().load + 0.02)
            f.density.pop_back(); // the full load's point wins
        if (!f.density.empty() && q.density < f.density.back().density)
            continue;
        f.density.push_back(q);
    }
    f.dry_below = dry_below;
    // How well the figures retell the stroke.
    double squares = 0;
    for (std::size_t k = 0; k < dark.size(); ++k) {
        const double predicted = f.density_at(f.after(1, area[k]));
        squares += (predicted - dark[k]) * (predicted - dark[k]);
    }
    fit.rms = std::sqrt(squares / double(dark.size()));
    return fit;
}

QString ink_figures_text(const InkFigures& f) {
    const InkSetting s = ink_setting_of(f);
    return QStringLiteral("inkCapacity=%1\ninkUse=%2\ninkDensity=%3\ninkDryBelow=%4\n")
        .arg(s.capacity, s.use, s.density.join(QStringLiteral(", ")), s.dry_below);
}
