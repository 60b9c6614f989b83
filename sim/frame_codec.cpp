#include "frame_codec.h"

#include <cmath>
#include <cstdio>

namespace armsim {

std::uint8_t checksum(const Bytes& bytes, std::size_t first, std::size_t last) {
    unsigned sum = 0;
    for (std::size_t i = first; i < last && i < bytes.size(); ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

bool checksum_ok(const Bytes& frame) {
    if (frame.size() < 6)
        return false;
    return checksum(frame, 3, frame.size() - 1) == frame.back();
}

Bytes build_frame(std::uint8_t function_id, std::uint8_t control, const Bytes& params) {
    Bytes frame;
    frame.reserve(params.size() + 6);
    frame.push_back(frame_header);
    frame.push_back(frame_header);
    frame.push_back(static_cast<std::uint8_t>(params.size() + 2));
    frame.push_back(function_id);
    frame.push_back(control);
    frame.insert(frame.end(), params.begin(), params.end());
    frame.push_back(checksum(frame, 3, frame.size()));
    return frame;
}

void append_number(Bytes& out, double value) {
    double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude) || magnitude > 65535.99)
        magnitude = 65535.99;
    // Positions are continuous in the model; round so that 237.91 does not become 237.90.
    const long long cents = std::llround(magnitude * 100.0);
    const bool negative = value < 0 && cents != 0;
    out.push_back(negative ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>((cents / 100) >> 8));
    out.push_back(static_cast<std::uint8_t>((cents / 100) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(cents % 100));
}

double read_number(const Bytes& bytes, std::size_t i) {
    if (i + 4 > bytes.size())
        return 0.0;
    const unsigned whole = (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
    const unsigned fraction = bytes[i + 3];
    const double part = fraction < 100 ? fraction / 100.0 : fraction / 1000.0;
    const double magnitude = whole + part;
    return bytes[i] != 0 ? -magnitude : magnitude;
}

void append_counter(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint16_t read_counter(const Bytes& bytes, std::size_t i) {
    if (i + 2 > bytes.size())
        return 0;
    return static_cast<std::uint16_t>((bytes[i] << 8) | bytes[i + 1]);
}

std::string to_hex(const Bytes& bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        if (i > 0)
            text.push_back(' ');
        text += pair;
    }
    return text;
}

std::string frame_log_line(double seconds, const Bytes& frame, bool checksum_ok) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f ", seconds);
    return stamp + std::string(checksum_ok ? "" : "BAD ") + to_hex(frame);
}

} // namespace armsim
