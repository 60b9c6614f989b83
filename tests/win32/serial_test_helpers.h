#pragma once

// Helpers of the Win32 serial test: checks, timing, byte strings, frames.

#include "link/win32_serial.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace serial_test {

using Clock = std::chrono::steady_clock;
using win32_serial::Port;
using win32_serial::PortError;

constexpr int write_bound_ms = 3000;

struct Failure {
    std::string what;
};

inline void check(bool condition, const std::string& what) {
    if (!condition)
        throw Failure{what};
}

inline long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

inline const std::string ping_frame = bytes({0xBB, 0xBB, 0x03, 0x00, 0x01, 0x01, 0xFE});
inline const std::string version_query = bytes({0xBB, 0xBB, 0x02, 0x02, 0x02, 0xFC});
inline const std::string version_reply_300 =
    bytes({0xBB, 0xBB, 0x05, 0x02, 0x02, 0x00, 0x01, 0x2C, 0xCF});

inline void write_all(Port& port, const std::string& data, int bound_ms = write_bound_ms) {
    port.write(data.data(), data.size(), bound_ms);
}

// Everything that arrives within `ms` (or once `count` bytes are in).
inline std::string collect(Port& port, int ms, std::size_t count = SIZE_MAX) {
    std::string got;
    const auto start = Clock::now();
    char buffer[4096];
    while (got.size() < count && ms_since(start) < ms) {
        if (port.bytes_waiting() == 0) {
            port.wait_readable(50);
            continue;
        }
        got.append(buffer, port.read(buffer, std::min(sizeof buffer, count - got.size())));
    }
    return got;
}

// Every frame in the stream from its first header on is whole and checks.
inline int count_good_frames(const std::string& stream) {
    std::size_t at = stream.find("\xBB\xBB");
    int frames = 0;
    while (at != std::string::npos && at + 3 < stream.size()) {
        const std::size_t length = static_cast<unsigned char>(stream[at + 2]);
        if (at + length + 4 > stream.size())
            break; // the stream ends inside this frame
        unsigned sum = 0;
        for (std::size_t i = at + 3; i < at + 3 + length; ++i)
            sum += static_cast<unsigned char>(stream[i]);
        check(static_cast<unsigned char>(stream[at + 3 + length]) == (256 - sum % 256) % 256,
              "a frame from the simulator with a wrong checksum at byte " + std::to_string(at));
        check(stream.compare(at, 2, "\xBB\xBB") == 0,
              "bytes between frames at " + std::to_string(at));
        at += length + 4;
        ++frames;
    }
    return frames;
}

} // namespace serial_test
