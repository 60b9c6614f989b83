#include "link/motion_waits.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/tx_packet.h"

#include <functional>
#include <utility>

namespace {

// Runs its step when the scope ends, also when a failure leaves it.
class OnExit {
public:
    explicit OnExit(std::function<void()> step) : step(std::move(step)) {}
    ~OnExit() {
        if (step)
            step();
    }
    void dismiss() { step = nullptr; }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    std::function<void()> step;
};

WaitStops wait_stops(const MotionStops& stops) {
    WaitStops wait;
    wait.cancelled = stops.cancelled;
    wait.link_lost = stops.link_lost;
    wait.deadline = stops.deadline;
    return wait;
}

// Leaves the point-movement watch idle: the target first, so the receiver stops
// comparing, then the capture request and the arrival state.
void end_point_watch(ArmState& state) {
    state.set_point_move(std::nullopt);
    state.point_satrt_flag = false;
    state.compare = 0;
    state.point_end_flag = false;
}

// Raises `moving` and clears `reported`, queries until the reply sets `reported`,
// then clears both again, however the wait ends.
bool wait_sliding_table(std::atomic<bool>& reported, const std::function<void()>& query,
                        const MotionStops& stops) {
    bool arrived = false;
    run_guarded([&] {
        ArmState& state = arm_state();
        state.sliding_table_flag = true;
        reported = false;
        const OnExit lower([&] {
            reported = false;
            state.sliding_table_flag = false;
        });
        arrived = poll_until([&] { return reported.load(); }, sliding_table_period,
                             wait_stops(stops), query) == WaitEnd::done;
    });
    return arrived;
}

} // namespace

bool Point_movement(int point, const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                    const NumberValue& x2, const NumberValue& y2, const NumberValue& z2,
                    const MotionStops& stops) {
    bool arrived = false;
    run_guarded([&] {
        const std::optional<std::vector<int>> packet =
            point_movement_packet(point, x1, y1, z1, x2, y2, z2);
        if (!packet)
            return;
        ArmState& state = arm_state();
        // No arrival of an earlier movement may be taken for this one.
        state.compare = 0;
        state.point_end_flag = false;
        OnExit give_up([&] { end_point_watch(state); });
        TxPacket(*packet);
        // The target goes out before the capture request, so the receiver never
        // captures a start position without it.
        state.set_point_move(PointTarget{point, number_text(x1), number_text(y1), number_text(z1)});
        state.point_satrt_flag = true;
        WaitStops wait = wait_stops(stops);
        wait.max_checks = point_movement_checks;
        if (poll_until([&] { return state.point_end_flag.load(); }, point_movement_period, wait) ==
            WaitEnd::done) {
            give_up.dismiss();
            state.set_point_move(std::nullopt);
            state.point_end_flag = false;
            arrived = true;
        }
    });
    return arrived;
}

bool linear_movement(const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                     const MotionStops& stops) {
    if (!arm_state().ping_flag)
        return false;
    return Point_movement(3, x1, y1, z1, 0, 0, 0, stops);
}

bool relative_movement(const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                       const MotionStops& stops) {
    if (!arm_state().ping_flag)
        return false;
    return Point_movement(4, x1, y1, z1, 0, 0, 0, stops);
}

bool move_zero_and_wait(const MotionStops& stops) {
    bool arrived = false;
    run_guarded([&] {
        ArmState& state = arm_state();
        // Cleared before the watch starts, so no earlier report counts.
        state.zero_position_flag = false;
        state.movezero_flag = true;
        const OnExit lower([&] {
            state.movezero_flag = false;
            state.zero_position_flag = false;
        });
        move_zero();
        arrived = poll_until([&] { return state.zero_position_flag.load(); }, zero_wait_period,
                             wait_stops(stops)) == WaitEnd::done;
    });
    return arrived;
}

bool wait_sliding_table_zero(const MotionStops& stops) {
    return wait_sliding_table(arm_state().sliding_zero_state, sliding_table_zero_state, stops);
}

bool wait_sliding_table_in_position(const MotionStops& stops) {
    return wait_sliding_table(arm_state().check_position, sliding_table_check_position, stops);
}
