#include "link/frame_codec.h"

#include <QString>

quint8 frame_checksum(const char* first, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<quint8>(first[i]);
    return static_cast<quint8>((256 - sum % 256) % 256);
}

bool frame_checksum_matches(const QByteArray& frame) {
    if (frame.size() < 5)
        return false;
    const quint8 expected = frame_checksum(frame.constData() + 3, frame.size() - 4);
    return static_cast<quint8>(frame.back()) == expected;
}

BuiltFrame build_frame(const std::vector<int>& packet) {
    BuiltFrame built;
    if (packet.empty() || packet.front() + 4 > TXPACKET_MAX_LEN) {
        built.error = FrameError::too_long;
        return built;
    }
    std::vector<int> frame{0xBB, 0xBB};
    frame.insert(frame.end(), packet.begin(), packet.end());
    int sum = 0;
    for (size_t i = 3; i < frame.size(); ++i)
        sum += frame[i];
    frame.push_back(((256 - sum % 256) % 256 + 256) % 256);
    built.bytes.reserve(static_cast<int>(frame.size()));
    for (int value : frame) {
        if (value < 0 || value > 255) {
            built.error = FrameError::value_out_of_range;
            built.bytes.clear();
            return built;
        }
        built.bytes.append(static_cast<char>(value));
    }
    return built;
}

std::vector<int> with_length(std::vector<int> body) {
    body.insert(body.begin(), static_cast<int>(body.size()));
    return body;
}

QString to_hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
