// Feeds arbitrary port bytes through the receiver's reassembly and dispatch,
// read by read as the receiver asks for them. Any crash, sanitizer report,
// buffer past its bound or frame that the bytes do not hold is a fault, and
// so is a good frame after the noise that never comes out.
#include "link/arm_state.h"
#include "link/frame_assembler.h"
#include "link/inbound_dispatch.h"

#include <QByteArray>

#include <cstdlib>
#include <stdexcept>

namespace {

// A version reply: a small frame with no 0xBB after its header.
const QByteArray good_frame = QByteArray::fromHex("BBBB05020200012CCF");

// Runs the bytes through, never handing over more than the assembler asks
// for; returns how often the good frame came out.
int feed(FrameAssembler& assembler, ArmState& state, const QByteArray& stream) {
    int good = 0;
    int at = 0;
    while (at < stream.size()) {
        const int take = std::min(assembler.read_size(), stream.size() - at);
        const FrameAssembler::Outcome outcome = assembler.push(stream.mid(at, take));
        at += take;
        if (assembler.buffer().size() > FrameAssembler::max_buffer)
            std::abort();
        for (const QByteArray& frame : outcome.frames) {
            if (!stream.contains(frame))
                std::abort(); // a frame the port never carried
            good += frame == good_frame;
            try {
                dispatch_frame(frame, state, [] {});
            } catch (const std::exception&) {
                // Refused frames are logged and dropped by the receiver.
            }
        }
    }
    return good;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ArmState state;
    FrameAssembler assembler;
    const QByteArray noise(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // A frame that the noise opens can swallow what follows up to its declared
    // end (at most 259 bytes), and its checksum may even match; every copy
    // beyond that reach must come out.
    const int copies = 40;
    const int reach = (255 + 4 + good_frame.size() - 1) / good_frame.size();
    if (feed(assembler, state, noise + good_frame.repeated(copies)) < copies - reach)
        std::abort();
    state.yuejie_flag = false;
    return 0;
}
