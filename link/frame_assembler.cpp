#include "link/frame_assembler.h"

#include "link/frame_codec.h"

void FrameAssembler::reset() {
    rxpack_list.clear();
    flag = 0;
    len_num = 3;
}

int FrameAssembler::read_size() {
    if (flag == 0 || len_num <= 0)
        len_num = 3;
    return len_num;
}

bool FrameAssembler::search(Outcome& outcome) {
    const int size = rxpack_list.size();
    if (size < 3)
        return false;
    const auto at = [&](int k) { return static_cast<quint8>(rxpack_list[k]); };
    // A header counts only with at least one byte after it.
    for (int i = 0; i <= size - 3; ++i) {
        if (at(i) != 0xBB || at(i + 1) != 0xBB)
            continue;
        if (i > 0) {
            rxpack_list.remove(0, i);
            flag = 0;
            return true;
        }
        flag = 1;
        const int frame_size = at(2) + 4;
        len_num = frame_size - size;
        // More than the frame holds happens right after bytes in front of the
        // header were dropped: the rest begins the next frame.
        if (size >= frame_size) {
            const QByteArray frame = rxpack_list.left(frame_size);
            flag = 0;
            if (frame_checksum_matches(frame)) {
                outcome.frames.push_back(frame);
                rxpack_list.remove(0, frame_size);
                return true;
            }
            // A false header (a frame cut short on the line, noise) declares
            // bytes that belong to the frames after it: only its first byte
            // is dropped, and the search goes on in the bytes kept.
            ++outcome.checksum_failures;
            rxpack_list.remove(0, 1);
            return true;
        }
        // An incomplete frame: a later header gives it up.
    }
    return false;
}

FrameAssembler::Outcome FrameAssembler::push(const QByteArray& bytes) {
    Outcome outcome;
    rxpack_list.append(bytes);
    // Searching again after each change hands over a frame that is already
    // whole in the buffer without waiting for bytes that may never come.
    while (search(outcome)) {
    }
    if (rxpack_list.size() > max_buffer) {
        rxpack_list = rxpack_list.right(1);
        flag = 0;
    }
    return outcome;
}
