#include "sheet_photo.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace armsim {

namespace {

constexpr double pi = 3.14159265358979323846;

// Uniform in [lo, hi) from the generator's raw words, the same on every platform.
double uniform(std::mt19937& random, double lo, double hi) {
    const double unit = double(random()) / 4294967296.0;
    return lo + (hi - lo) * unit;
}

// Where the sheet's corners land in the picture: the paper's plane turned by the tilt
// about an axis across the slant's direction, seen by a pinhole camera, then turned in
// the picture and placed.
std::vector<cv::Point2f> projected_corners(double w, double h, const PhotoShot& shot, int out_w,
                                           int out_h) {
    const double tilt = shot.tilt_degrees * pi / 180;
    const double ax = std::cos(shot.tilt_direction), ay = std::sin(shot.tilt_direction);
    const double focal = 1.1 * std::max(w, h); // about a phone's field of view
    const double distance = focal;
    std::vector<cv::Point2f> out;
    const double corners[4][2] = {
        {-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    for (const auto& c : corners) {
        // Rodrigues about the axis (ax, ay, 0): the part along the axis stays, the rest
        // turns toward z.
        const double along = c[0] * ax + c[1] * ay;
        const double px = c[0] - along * ax, py = c[1] - along * ay;
        const double x = along * ax + px * std::cos(tilt);
        const double y = along * ay + py * std::cos(tilt);
        const double z = (px * -ay + py * ax) * std::sin(tilt); // signed distance across
        const double scale = focal / (distance + z);
        out.emplace_back(float(x * scale), float(y * scale));
    }
    // Turn, then fit the longer side to the picture's share and place it.
    const double turn = shot.turn_degrees * pi / 180;
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (cv::Point2f& p : out) {
        const double x = p.x * std::cos(turn) - p.y * std::sin(turn);
        const double y = p.x * std::sin(turn) + p.y * std::cos(turn);
        p = cv::Point2f(float(x), float(y));
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const double fit =
        std::min(shot.fill * out_w / (max_x - min_x), shot.fill * out_h / (max_y - min_y));
    const double room_x = out_w - (max_x - min_x) * fit, room_y = out_h - (max_y - min_y) * fit;
    const double left = room_x / 2 * (1 + 0.8 * shot.shift_x);
    const double top = room_y / 2 * (1 + 0.8 * shot.shift_y);
    for (cv::Point2f& p : out)
        p = cv::Point2f(float(left + (p.x - min_x) * fit), float(top + (p.y - min_y) * fit));
    return out;
}

} // namespace

PhotoShot PhotoShot::from_seed(std::uint32_t seed) {
    std::mt19937 random(seed);
    PhotoShot shot;
    shot.tilt_degrees = uniform(random, 0, 25);
    shot.tilt_direction = uniform(random, 0, 2 * pi);
    shot.turn_degrees = uniform(random, -15, 15);
    shot.fill = uniform(random, 0.6, 0.85);
    shot.shift_x = uniform(random, -1, 1);
    shot.shift_y = uniform(random, -1, 1);
    shot.light_amount = uniform(random, 0.1, 0.3);
    shot.light_direction = uniform(random, 0, 2 * pi);
    shot.vignette = uniform(random, 0, 0.1);
    shot.blur_sigma = uniform(random, 0.4, 1.6);
    shot.noise_sigma = uniform(random, 1, 6);
    shot.jpeg_quality = int(uniform(random, 60, 92));
    shot.noise_seed = random();
    return shot;
}

std::vector<std::uint8_t> photograph_sheet(const SheetImage& sheet, const PhotoShot& shot) {
    const bool wide = sheet.width >= sheet.height;
    const int out_w = wide ? PhotoSize::long_side : PhotoSize::short_side;
    const int out_h = wide ? PhotoSize::short_side : PhotoSize::long_side;
    cv::Mat rgb(sheet.height, sheet.width, CV_8UC3, const_cast<std::uint8_t*>(sheet.rgb.data()));
    cv::Mat source;
    rgb.convertTo(source, CV_32FC3, 1.0 / 255);

    // The table the paper lies on: darker, with a faint grain.
    cv::RNG rng(shot.noise_seed);
    cv::Mat grain(out_h / 16 + 1, out_w / 16 + 1, CV_32FC1);
    rng.fill(grain, cv::RNG::NORMAL, 0, 0.03);
    cv::resize(grain, grain, cv::Size(out_w, out_h), 0, 0, cv::INTER_CUBIC);
    cv::Mat table(out_h, out_w, CV_32FC3, cv::Scalar(0.30, 0.33, 0.38)); // BGR, brownish
    std::vector<cv::Mat> channels;
    cv::split(table, channels);
    for (cv::Mat& c : channels)
        c += grain;
    cv::merge(channels, table);

    const std::vector<cv::Point2f> from{{0, 0},
                                        {float(sheet.width), 0},
                                        {float(sheet.width), float(sheet.height)},
                                        {0, float(sheet.height)}};
    const cv::Mat homography = cv::getPerspectiveTransform(
        from, projected_corners(sheet.width, sheet.height, shot, out_w, out_h));
    cv::Mat bgr_source;
    cv::cvtColor(source, bgr_source, cv::COLOR_RGB2BGR);
    cv::Mat seen, cover;
    cv::warpPerspective(bgr_source, seen, homography, table.size(), cv::INTER_AREA,
                        cv::BORDER_CONSTANT);
    cv::warpPerspective(cv::Mat(source.size(), CV_32FC1, cv::Scalar(1)), cover, homography,
                        table.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat cover3;
    cv::cvtColor(cover, cover3, cv::COLOR_GRAY2BGR);
    cv::Mat picture = seen.mul(cover3) + table.mul(cv::Scalar(1, 1, 1) - cover3);

    // Uneven light: falling off along one direction, darker toward the corners.
    cv::Mat light(out_h, out_w, CV_32FC1);
    const double dx = std::cos(shot.light_direction), dy = std::sin(shot.light_direction);
    const double half_diagonal = std::hypot(out_w, out_h) / 2;
    for (int row = 0; row < out_h; ++row) {
        float* line = light.ptr<float>(row);
        for (int column = 0; column < out_w; ++column) {
            const double x = column - out_w / 2.0, y = row - out_h / 2.0;
            const double along = (x * dx + y * dy) / half_diagonal; // -1..1
            const double r2 = (x * x + y * y) / (half_diagonal * half_diagonal);
            line[column] =
                float((1 - shot.light_amount * (along + 1) / 2) * (1 - shot.vignette * r2));
        }
    }
    cv::cvtColor(light, light, cv::COLOR_GRAY2BGR);
    picture = picture.mul(light);

    cv::GaussianBlur(picture, picture, cv::Size(0, 0), shot.blur_sigma);
    cv::Mat noise(picture.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, shot.noise_sigma / 255);
    picture += noise;
    cv::Mat bytes;
    picture.convertTo(bytes, CV_8UC3, 255);
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", bytes, jpeg, {cv::IMWRITE_JPEG_QUALITY, shot.jpeg_quality});
    return jpeg;
}

double photo_render_scale(const InkSheet& sheet) {
    const SheetLayout unit = layout_sheet(sheet, 1);
    const double longer = std::max(unit.image_width_px(), unit.image_height_px());
    return std::clamp(PhotoSize::long_side / longer, 0.5, 8.0);
}

} // namespace armsim
