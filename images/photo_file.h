#pragma once

// A photo's bytes made into a picture, with its size checked from the header before a
// pixel is decoded, so a hostile 20,000 x 20,000 file costs nothing.

#include "images/photo_refusal.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <vector>

struct ImageHeader {
    enum class Format { jpeg, png } format;
    int width = 0;
    int height = 0;
};

// Limits on the pictures taken: a phone's largest photos pass, a 1x1 or a 20,000 x
// 20,000 picture does not.
struct PhotoLimits {
    static constexpr int min_side = 100;
    static constexpr int max_side = 12000;
    static constexpr long long max_pixels = 60'000'000;
};

// The format and size that a JPEG's frame header or a PNG's IHDR declares; nullopt
// when the bytes are neither, or their header breaks off.
std::optional<ImageHeader> read_image_header(const std::vector<std::uint8_t>& bytes);

struct DecodedPhoto {
    cv::Mat bgr; // 8-bit, three channels; empty when refused
    PhotoProblem problem;
};

// Decodes a JPEG or PNG after checking its declared size against the limits. A JPEG
// that breaks off before its end marker, or a picture that does not decode, is damaged.
DecodedPhoto decode_photo(const std::vector<std::uint8_t>& bytes);
