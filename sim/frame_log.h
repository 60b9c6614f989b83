#pragma once

#include "frame_codec.h"

#include <cstdio>
#include <string>

namespace armsim {

// Appends one line per received frame, flushed at once:
// "<seconds> <hex bytes>", with "BAD " before the hex for a frame that failed its check.
class FrameLog {
public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog();

    // Opens the file for appending; returns an error text, empty on success.
    std::string open(const std::string& path);
    void write(double seconds, const Bytes& frame, bool checksum_ok);

private:
    std::FILE* file_ = nullptr;
};

} // namespace armsim
