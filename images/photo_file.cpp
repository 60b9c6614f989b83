#include "images/photo_file.h"

#include <opencv2/imgcodecs.hpp>

#include <string>

namespace {

std::uint32_t big_endian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k)
        value = (value << 8) | b[at + std::size_t(k)];
    return value;
}

std::optional<ImageHeader> png_header(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 24 || !std::equal(signature, signature + 8, b.begin()))
        return std::nullopt;
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return std::nullopt;
    const std::uint32_t w = big_endian(b, 16, 4), h = big_endian(b, 20, 4);
    if (w > 0x7fffffff || h > 0x7fffffff)
        return std::nullopt;
    return ImageHeader{ImageHeader::Format::png, int(w), int(h)};
}

// Walks the JPEG's markers to its frame header (SOF0-SOF15 but DHT, JPG and DAC).
std::optional<ImageHeader> jpeg_header(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xff)
            return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) // end, or scan data before any frame
            return std::nullopt;
        const std::size_t length = big_endian(b, at + 2, 2);
        if (length < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > b.size())
                return std::nullopt;
            return ImageHeader{ImageHeader::Format::jpeg, int(big_endian(b, at + 7, 2)),
                               int(big_endian(b, at + 5, 2))};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// A whole JPEG ends with its end-of-image marker (trailing padding aside).
bool jpeg_complete(const std::vector<std::uint8_t>& b) {
    std::size_t end = b.size();
    while (end > 2 && b[end - 1] == 0)
        --end;
    return end >= 4 && b[end - 2] == 0xff && b[end - 1] == 0xd9;
}

DecodedPhoto refused(PhotoRefusal refusal, std::string detail) {
    DecodedPhoto photo;
    photo.problem = PhotoProblem{refusal, std::move(detail)};
    return photo;
}

} // namespace

std::optional<ImageHeader> read_image_header(const std::vector<std::uint8_t>& bytes) {
    if (auto png = png_header(bytes))
        return png;
    return jpeg_header(bytes);
}

DecodedPhoto decode_photo(const std::vector<std::uint8_t>& bytes) {
    const std::optional<ImageHeader> header = read_image_header(bytes);
    if (!header)
        return refused(PhotoRefusal::not_an_image, "neither a JPEG nor a PNG picture");
    const std::string size = std::to_string(header->width) + " x " + std::to_string(header->height);
    if (header->width < PhotoLimits::min_side || header->height < PhotoLimits::min_side)
        return refused(PhotoRefusal::too_small, "the picture is only " + size + " pixels");
    if (header->width > PhotoLimits::max_side || header->height > PhotoLimits::max_side ||
        (long long)header->width * header->height > PhotoLimits::max_pixels)
        return refused(PhotoRefusal::too_large, "the picture is " + size + " pixels");
    if (header->format == ImageHeader::Format::jpeg && !jpeg_complete(bytes))
        return refused(PhotoRefusal::damaged, "the JPEG data breaks off before its end");
    DecodedPhoto photo;
    try {
        photo.bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        return refused(PhotoRefusal::damaged,
                       std::string("the picture does not decode: ") + e.what());
    }
    if (photo.bgr.empty())
        return refused(PhotoRefusal::damaged, "the picture does not decode");
    if (photo.bgr.cols != header->width || photo.bgr.rows != header->height)
        return refused(PhotoRefusal::damaged, "the decoded picture differs from its header");
    return photo;
}
