#pragma once

#include "base/parsed.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <optional>

class ArmState;

// Run on the first out-of-bounds report: stops the arm; never waits for anyone.
using OutOfBoundsNotice = std::function<void()>;

// What one frame did: refused (a packet too short for its kind, and why),
// and whether it newly reported a path out of bounds.
struct FrameEffect {
    Checked accepted = check_holds();
    // A status report's x, y, z; none for a frame of another kind.
    std::optional<std::array<double, 3>> position;
    bool newly_out_of_bounds = false;
};

// Handles a status report or a peripheral reply, giving the status report's
// x, y, z. The first out-of-bounds report runs `notice`, then raises
// `yuejie_flag`, and the effect says so.
FrameEffect deal_fbk(const QByteArray& packet, ArmState& state, const OutOfBoundsNotice& notice);

// Applies one frame to the machine state: `deal_fbk` first, then the
// registered waits that the report or reply completes, and the replies of the
// other kinds. A frame too short for its kind changes nothing.
FrameEffect dispatch_frame(const QByteArray& packet, ArmState& state,
                           const OutOfBoundsNotice& notice);
