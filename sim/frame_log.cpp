#include "frame_log.h"

#include <cerrno>
#include <cstring>

namespace armsim {

FrameLog::~FrameLog() {
    if (file_ != nullptr)
        std::fclose(file_);
}

std::string FrameLog::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "a");
    if (file_ == nullptr)
        return path + ": " + std::strerror(errno);
    return {};
}

void FrameLog::write(double seconds, const Bytes& frame, bool checksum_ok) {
    if (file_ == nullptr)
        return;
    std::fprintf(file_, "%s\n", frame_log_line(seconds, frame, checksum_ok).c_str());
    std::fflush(file_);
}

} // namespace armsim
