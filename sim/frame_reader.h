#pragma once

#include "frame_codec.h"

#include <functional>

namespace armsim {

// One reassembled frame; checksum_ok is false for a frame whose checksum fails or
// that was cut short by a later valid frame.
struct ReceivedFrame {
    Bytes bytes;
    bool checksum_ok = false;
};

// Reassembles frames from a byte stream that may hold garbage, cut frames and 0xBB
// bytes inside frames. Bytes in, whole frames out; no I/O.
class FrameReader {
public:
    using Sink = std::function<void(const ReceivedFrame&)>;

    // Appends bytes and hands every frame completed by them to the sink, in order.
    void feed(const std::uint8_t* data, std::size_t size, const Sink& sink);
    void feed(const Bytes& bytes, const Sink& sink) { feed(bytes.data(), bytes.size(), sink); }

    // Bytes held while waiting for the rest of a frame.
    std::size_t buffered() const { return buffer_.size(); }

private:
    bool take_one(const Sink& sink);
    std::size_t find_header(std::size_t from) const;
    bool complete_and_valid_at(std::size_t start) const;

    Bytes buffer_;
};

} // namespace armsim
