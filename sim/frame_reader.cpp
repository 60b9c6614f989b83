#include "frame_reader.h"

namespace armsim {

namespace {
constexpr std::size_t npos = static_cast<std::size_t>(-1);
}

void FrameReader::feed(const std::uint8_t* data, std::size_t size, const Sink& sink) {
    buffer_.insert(buffer_.end(), data, data + size);
    while (take_one(sink)) {
    }
}

// A header is two 0xBB bytes followed by a length byte.
std::size_t FrameReader::find_header(std::size_t from) const {
    for (std::size_t i = from; i + 2 < buffer_.size(); ++i) {
        if (buffer_[i] == frame_header && buffer_[i + 1] == frame_header)
            return i;
    }
    return npos;
}

bool FrameReader::complete_and_valid_at(std::size_t start) const {
    const std::size_t length = buffer_[start + 2];
    const std::size_t total = length + frame_overhead;
    if (length < 2 || start + total > buffer_.size())
        return false;
    const Bytes frame(buffer_.begin() + start, buffer_.begin() + start + total);
    return checksum_ok(frame);
}

// Takes at most one frame off the front of the buffer; false when more bytes are needed.
bool FrameReader::take_one(const Sink& sink) {
    const std::size_t start = find_header(0);
    if (start == npos) {
        // Keep a trailing 0xBB pair start: the next bytes may complete a header.
        std::size_t keep = 0;
        if (!buffer_.empty() && buffer_.back() == frame_header) {
            keep = buffer_.size() >= 2 && buffer_[buffer_.size() - 2] == frame_header ? 2 : 1;
        }
        buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(keep));
        return false;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));

    const std::size_t length = buffer_[2];
    if (length < 2) {
        // No room for function id and control: not a frame.
        buffer_.erase(buffer_.begin());
        return true;
    }
    const std::size_t total = length + frame_overhead;
    if (buffer_.size() < total) {
        // A frame cut short (the sender closed the port mid-frame) is given up once a
        // complete valid frame follows it; otherwise wait for more bytes.
        for (std::size_t next = find_header(1); next != npos; next = find_header(next + 1)) {
            if (complete_and_valid_at(next)) {
                sink(ReceivedFrame{Bytes(buffer_.begin(), buffer_.begin() + next), false});
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(next));
                return true;
            }
        }
        return false;
    }

    ReceivedFrame frame{Bytes(buffer_.begin(), buffer_.begin() + total), false};
    frame.checksum_ok = checksum_ok(frame.bytes);
    if (frame.checksum_ok) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    } else {
        // The header may have been false; look for the next one from the byte after it.
        buffer_.erase(buffer_.begin());
    }
    sink(frame);
    return true;
}

} // namespace armsim
