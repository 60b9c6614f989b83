// Feeds arbitrary port bytes through the receiver's reassembly and dispatch,
// read by read as the receiver asks for them. Any crash, sanitizer report,
// buffer past its bound or frame that the bytes do not hold is a fault, and
// so is a good frame after the noise that never comes out, unless a frame
// the receiver accepted (a false header whose checksum matches by chance)
// took its bytes.
#include "link/arm_state.h"
#include "link/frame_assembler.h"
#include "link/inbound_dispatch.h"

#include <QByteArray>

#include <cstdlib>
#include <stdexcept>

namespace {

// A version reply: a small frame with no 0xBB after its header.
const QByteArray good_frame = QByteArray::fromHex("BBBB05020200012CCF");

struct Fed {
    int good = 0;    // how often the good frame came out
    int covered = 0; // how many good frames accepted other frames can overlap
};

// Runs the bytes through, never handing over more than the assembler asks
// for.
Fed feed(FrameAssembler& assembler, ArmState& state, const QByteArray& stream) {
    Fed fed;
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
            if (frame == good_frame)
                ++fed.good;
            else
                fed.covered += (frame.size() - 1) / good_frame.size() + 2;
            try {
                dispatch_frame(frame, state, [] {});
            } catch (const std::exception&) {
                // Refused frames are logged and dropped by the receiver.
            }
        }
    }
    return fed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ArmState state;
    FrameAssembler assembler;
    const QByteArray noise(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // A frame that the noise opens and whose checksum fails gives up only its
    // first byte, so the good frames its declared length reaches still come
    // out; only a frame that was accepted can have taken some.
    const int copies = 40;
    const Fed fed = feed(assembler, state, noise + good_frame.repeated(copies));
    if (fed.good < copies - fed.covered)
        std::abort();
    state.yuejie_flag = false;
    return 0;
}
