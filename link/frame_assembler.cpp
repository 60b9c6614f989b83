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

FrameAssembler::Outcome FrameAssembler::push(const QByteArray& bytes) {
    Outcome outcome;
    rxpack_list.append(bytes);
    const int size = rxpack_list.size();
    if (size >= 3) {
        const auto at = [&](int k) { return static_cast<quint8>(rxpack_list[k]); };
        for (int i = 0; i <= size - 3; ++i) {
            if (at(i) != 0xBB || at(i + 1) != 0xBB)
                continue;
            if (i > 0) {
                rxpack_list.remove(0, i);
                flag = 0;
                break;
            }
            flag = 1;
            const int frame_size = at(2) + 4;
            len_num = frame_size - size;
            if (size == frame_size) {
                if (frame_checksum_matches(rxpack_list))
                    outcome.frame = rxpack_list;
                else
                    outcome.checksum_failed = true;
                rxpack_list.clear();
                flag = 0;
                break;
            }
        }
    }
    if (rxpack_list.size() > max_buffer) {
        rxpack_list = rxpack_list.right(1);
        flag = 0;
    }
    return outcome;
}
