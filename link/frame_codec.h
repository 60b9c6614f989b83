#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

// The largest frame the arm accepts, header and checksum included.
constexpr int TXPACKET_MAX_LEN = 255;

// Checksum of the bytes from the function id through the last parameter:
// the two's complement of their sum, 0x00 when the sum is a multiple of 256.
quint8 frame_checksum(const char* first, int count);

// Whether a whole received frame (header .. checksum) carries a matching checksum.
bool frame_checksum_matches(const QByteArray& frame);

enum class FrameError { none, too_long, value_out_of_range };

// Frames a packet (length, function id, control, parameters): header in front,
// checksum behind. Fails when the frame would exceed 255 bytes or a value is
// not a byte.
struct BuiltFrame {
    QByteArray bytes;
    FrameError error = FrameError::none;
};
BuiltFrame build_frame(const std::vector<int>& packet);

// Puts the length byte in front of a packet given from its function id on.
std::vector<int> with_length(std::vector<int> body);

// Renders bytes as uppercase hex separated by blanks ("BB BB 02 02 02 FC").
QString to_hex(const QByteArray& bytes);
