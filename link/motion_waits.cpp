#include "link/motion_waits.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/tx_packet.h"

#include <functional>
#include <utility>

namespace {

// A send that failed (TxPacket logs it): the arm will not answer.
bool failed_send(TxResult result) {
    return result == TxResult::send_failed || result == TxResult::packet_error;
}

// Runs its step when the scope ends, also when a failure leaves it.
class OnExit {
public:
    explicit OnExit(std::function<void()> step) : step(std::move(step)) {}
    ~OnExit() {
        if (step)
            step();
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    std::function<void()> step;
};

// A reported position for the log, or "none".
QString position_text(const std::optional<std::array<double, 3>>& p) {
    if (!p)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3").arg((*p)[0]).arg((*p)[1]).arg((*p)[2]);
}

QString wait_name(WaitKind kind, const PointTarget& target) {
    switch (kind) {
    case WaitKind::point_movement:
        return QStringLiteral("%1 movement %2 %3 %4")
            .arg(target.type == 4 ? QStringLiteral("relative") : QStringLiteral("absolute"))
            .arg(target.x)
            .arg(target.y)
            .arg(target.z);
    case WaitKind::zero_position:
        return QStringLiteral("return to zero");
    case WaitKind::sliding_table_zero:
        return QStringLiteral("sliding table at zero");
    case WaitKind::sliding_table_in_position:
        return QStringLiteral("sliding table in position");
    case WaitKind::calibration:
        return QStringLiteral("calibration answer");
    case WaitKind::devices_reply:
        return QStringLiteral("devices reply");
    case WaitKind::status_report:
        return QStringLiteral("status report");
    }
    return QString();
}

// One registered wait for as long as the scope lasts, with the wakeup that
// the receiver rings when it marks the record.
class RegisteredWait {
public:
    explicit RegisteredWait(WaitKind kind, PointTarget target = {})
        : kind(kind), target(target), record(arm_state(), kind, &wakeup, target) {}

    // Polls the record every `period` until it is marked or a stop holds, at
    // most `max_checks` times and their time by the wait clock (-1: as the
    // caller's stops say). A wait that ends by its bound says so in the log,
    // with what the arm reported.
    WaitEnd wait(std::chrono::milliseconds period, const WaitStops& stops, int max_checks = -1,
                 const std::function<void()>& between = {}) {
        WaitStops w = stops;
        w.wakeup = &wakeup;
        if (max_checks >= 0)
            limit_checks(w, max_checks, period);
        const std::chrono::milliseconds started = wait_clock::now();
        const WaitEnd end = poll_until([&] { return record.arrived(); }, period, w, between);
        if (end == WaitEnd::timed_out) {
            ArmState& state = arm_state();
            const ArmState::MovementStarts starts = record.starts();
            QString starts_text;
            if (kind == WaitKind::point_movement && target.type == 4)
                starts_text = QStringLiteral("; starts %1 (before) and %2 (after the command)")
                                  .arg(position_text(starts.before), position_text(starts.after));
            log_info(QStringLiteral("%1 not reported done within its bound (%2 s)%3; the arm "
                                    "last reported %4")
                         .arg(wait_name(kind, target))
                         .arg((wait_clock::now() - started).count() / 1000.0, 0, 'f', 1)
                         .arg(starts_text, position_text(state.last_position())));
        }
        return end;
    }

private:
    const WaitKind kind;
    const PointTarget target;
    WaitWakeup wakeup; // outlives the record, which points at it
    WaitRecordScope record;
};

// Raises `sliding_table_flag` and queries until the reply marks the wait,
// then lowers the flag again, however the wait ends.
WaitEnd wait_sliding_table(WaitKind kind, const std::function<void()>& query,
                           const WaitStops& stops) {
    WaitEnd end = WaitEnd::failed;
    run_guarded([&] {
        ArmState& state = arm_state();
        state.sliding_table_flag = true;
        const OnExit lower([&] { state.sliding_table_flag = false; });
        // Registered before the first query goes out.
        RegisteredWait wait(kind);
        end = wait.wait(sliding_table_period, stops, -1, query);
    });
    return end;
}

} // namespace

bool Point_movement(int point, const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                    const NumberValue& x2, const NumberValue& y2, const NumberValue& z2,
                    const WaitStops& stops) {
    bool arrived = false;
    run_guarded([&] {
        const Parsed<std::vector<int>> packet =
            point_movement_packet(point, x1, y1, z1, x2, y2, z2);
        if (!packet) {
            log_info(packet.error() + QStringLiteral("; not sent"));
            count_unframed_command();
            return;
        }
        // Every value encoded, so each reads as a number.
        const PointTarget target{point, number_of(number_text(x1)).value_or(0),
                                 number_of(number_text(y1)).value_or(0),
                                 number_of(number_text(z1)).value_or(0)};
        // Registered before the command goes out, so the latest report before
        // it gives a relative movement its start: the first report after the
        // sending may already show the arm on its way.
        RegisteredWait wait(WaitKind::point_movement, target);
        // A failed send (logged) reaches no arm: no report will come.
        if (failed_send(TxPacket(*packet)))
            return;
        arrived = wait.wait(point_movement_period, stops, point_movement_checks) == WaitEnd::done;
    });
    return arrived;
}

bool linear_movement(const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                     const WaitStops& stops) {
    if (!arm_state().ping_flag)
        return false;
    return Point_movement(3, x1, y1, z1, 0, 0, 0, stops);
}

bool relative_movement(const NumberValue& x1, const NumberValue& y1, const NumberValue& z1,
                       const WaitStops& stops) {
    if (!arm_state().ping_flag)
        return false;
    return Point_movement(4, x1, y1, z1, 0, 0, 0, stops);
}

WaitEnd move_zero_and_wait(const WaitStops& stops) {
    WaitEnd end = WaitEnd::failed;
    run_guarded([&] {
        // Registered before the command, so no report from before the wait counts.
        RegisteredWait wait(WaitKind::zero_position);
        if (const CommandResult sent = move_zero(); sent.handed_over && failed_send(sent.tx))
            return;
        end = wait.wait(zero_wait_period, stops);
    });
    return end;
}

WaitEnd wait_sliding_table_zero(const WaitStops& stops) {
    return wait_sliding_table(WaitKind::sliding_table_zero, sliding_table_zero_state, stops);
}

WaitEnd wait_sliding_table_in_position(const WaitStops& stops) {
    return wait_sliding_table(WaitKind::sliding_table_in_position, sliding_table_check_position,
                              stops);
}
