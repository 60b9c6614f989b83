// Feeds arbitrary port bytes through the receiver's reassembly and dispatch,
// read by read as the receiver asks for them. Any crash, sanitizer report or
// buffer past its bound is a fault.
#include "link/arm_state.h"
#include "link/frame_assembler.h"
#include "link/inbound_dispatch.h"

#include <QByteArray>

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ArmState state;
    FrameAssembler assembler;
    size_t at = 0;
    while (at < size) {
        const size_t asked = static_cast<size_t>(assembler.read_size());
        const size_t take = std::min(asked, size - at);
        const FrameAssembler::Outcome outcome =
            assembler.push(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<int>(take)));
        at += take;
        if (assembler.buffer().size() > FrameAssembler::max_buffer)
            std::abort();
        if (outcome.frame) {
            try {
                dispatch_frame(*outcome.frame, state, [] {});
            } catch (const std::exception&) {
                // Refused frames are logged and dropped by the receiver.
            }
        }
    }
    state.yuejie_flag = false;
    return 0;
}
