#pragma once

#include <QByteArray>

#include <array>
#include <functional>
#include <optional>

class ArmState;

// Run on the first out-of-bounds report: stops the arm; never waits for anyone.
using OutOfBoundsNotice = std::function<void()>;

// Handles a status report or a peripheral reply and returns the status
// report's x, y, z. Throws Failure for a packet too short for its kind.
// The first out-of-bounds report runs `notice`, then raises `yuejie_flag`
// and sets `*out_of_bounds`.
std::optional<std::array<double, 3>> deal_fbk(const QByteArray& packet, ArmState& state,
                                              const OutOfBoundsNotice& notice, bool* out_of_bounds);

// Applies one accepted frame to the machine state: `deal_fbk` first, then the
// registered waits that the report or reply completes, and the replies of the
// other kinds. Returns whether the frame newly reported a path out of bounds.
bool dispatch_frame(const QByteArray& packet, ArmState& state, const OutOfBoundsNotice& notice);
