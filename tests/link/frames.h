#pragma once

// Inbound frames as the arm sends them, built byte by byte for the tests.
#include "link/frame_codec.h"

#include <QByteArray>

#include <vector>

namespace test_frames {

// Header, length, body and checksum around a body that starts at the function id.
inline QByteArray frame(const std::vector<int>& body) {
    return build_frame(with_length(body)).bytes;
}

inline void put_field(std::vector<int>& body, size_t at, double value) {
    const double magnitude = value < 0 ? -value : value;
    const int integer = static_cast<int>(magnitude);
    const int hundredths = static_cast<int>((magnitude - integer) * 100 + 0.5);
    body[at] = value < 0 ? 1 : 0;
    body[at + 1] = integer >> 8;
    body[at + 2] = integer & 0xFF;
    body[at + 3] = hundredths;
}

// A status report at x, y, z; frame indexes are body indexes + 3.
inline QByteArray status_report(double x, double y, double z, int reuse = 0, int real_info = 0) {
    std::vector<int> body(33, 0);
    body[0] = 10;
    body[1] = 80;
    put_field(body, 3, x);
    put_field(body, 7, y);
    put_field(body, 11, z);
    body[27] = reuse >> 8;
    body[28] = reuse & 0xFF;
    body[32] = real_info;
    return frame(body);
}

inline QByteArray version_reply(int code) {
    return frame({2, 2, 0, code >> 8, code & 0xFF});
}

inline QByteArray devices_reply(int status, int a, int b, int c) {
    return frame({131, 2, status, 0, a, b, c});
}

inline QByteArray peripheral_reply(int peripheral, int item, int value) {
    return frame({190, 2, 0, peripheral, item, value});
}

inline QByteArray calibration_reply(int result) {
    return frame({125, 3, result});
}

inline QByteArray firmware_ack(int status) {
    return frame({2, 3, status});
}

} // namespace test_frames
