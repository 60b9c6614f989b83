#pragma once

// Blocking motions: send a movement and wait until the arm reports it done.
// Each wait registers its own record in ArmState, which the receiver marks
// when a report completes it and which wakes the wait at once; the wait
// still checks every period (and the sliding-table waits query at that
// cadence). Every wait also ends at the caller's stops (WaitStops: its
// cancellation, a lost link, its deadline and number of checks; the wait's
// own wakeup takes the place of `wakeup`), says why it ended, and leaves no
// record or flag behind. A lost link wakes the waits itself; a caller that
// raises its cancellation calls arm_state().wake_waits() so the wait ends at
// once, not a period later.

#include "base/polling_wait.h"
#include "link/number_field.h"

#include <chrono>

// Polling periods and bounds of the waits.
constexpr std::chrono::milliseconds point_movement_period{200};
// About 10 s; the wait also ends when the checks' time has passed by the wait
// clock (base/wait_clock.h), so a test that moves that clock on sees the bound.
constexpr int point_movement_checks = 50;
constexpr std::chrono::milliseconds zero_wait_period{100};
// The sliding table answers only when asked: the query's cadence is what its
// arrival can be late by, so it is short (a query is 8 bytes on the line).
constexpr std::chrono::milliseconds sliding_table_period{20};

// Sends a point movement of type `point` (3 absolute, 4 relative) and waits at most
// 50 checks 0.2 s apart and their 10 s (less when the caller's stops allow less)
// for its arrival. True when the arrival was reported.
bool Point_movement(int point, const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                    const NumberValue& x2, const NumberValue& y2, const NumberValue& z2,
                    const WaitStops& stops = {});

// Moves to the absolute position x1, y1, z1 and waits; nothing while the link is down.
bool linear_movement(const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                     const WaitStops& stops = {});

// Moves by x1, y1, z1 from the present position and waits; nothing while the link is down.
bool relative_movement(const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                       const WaitStops& stops = {});

// Sends the arm to zero and waits until it reports the zero position (done)
// or a stop ends the wait.
WaitEnd move_zero_and_wait(const WaitStops& stops = {});

// Queries the sliding table every period until it reports being at zero (done)
// or a stop ends the wait.
WaitEnd wait_sliding_table_zero(const WaitStops& stops = {});

// Queries the sliding table every period until it reports being in position
// (done) or a stop ends the wait.
WaitEnd wait_sliding_table_in_position(const WaitStops& stops = {});
