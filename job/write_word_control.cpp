// The writing job's start sequence and its pause: asked from the GUI thread,
// landed and held on the job's thread.
#include "base/guarded.h"
#include "base/polling_wait.h"
#include "glyphs/stroke_parser.h"
#include "job/write_word.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "link/protocol_codes.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// The brush counts as lifted this far above the paper at least, and always
// by more than twice the way the arm went between the last two reports: the
// hold then catches it off the paper however fast it moves.
constexpr double least_lift = 1.0;

} // namespace

JobEnd WriteWord::sliding_table_attached() {
    ArmState& state = arm_state();
    WaitWakeup wakeup;
    // Registered before the query: the reply wakes the wait at once.
    const WaitRecordScope reply(state, WaitKind::devices_reply, &wakeup);
    WaitStops devices = stops();
    devices.wakeup = &wakeup;
    limit_checks(devices, devices_reply_checks, devices_reply_period);
    // A query that did not go out gets no reply to wait for.
    if (!sent(get_enclosure()))
        return stop_requested() ? JobEnd::cancelled : JobEnd::send_failed;
    // A list kept from an earlier reply ends the wait at once.
    const WaitEnd end =
        poll_until([&] { return !state.id_list().empty(); }, devices_reply_period, devices);
    if (end == WaitEnd::cancelled || end == WaitEnd::link_lost || stop_requested())
        return JobEnd::cancelled;
    const std::vector<int> ids = state.id_list();
    if (std::find(ids.begin(), ids.end(), sliding_table_id) == ids.end()) {
        state.set_id_list({});
        return JobEnd::no_sliding_table;
    }
    return JobEnd::running;
}

void WriteWord::fixed_pause(std::chrono::milliseconds pause) {
    // A stop wakes the pause at once.
    WaitWakeup wakeup;
    const WaitRecordScope woken(arm_state(), WaitKind::status_report, &wakeup);
    WaitStops stops = this->stops();
    stops.deadline = WaitDeadline(pause);
    stops.wakeup = &wakeup;
    poll_until([] { return false; }, pause, stops);
}

bool WriteWord::run_start_sequence() {
    const JobEnd devices = sliding_table_attached();
    if (devices != JobEnd::running) {
        if (devices != JobEnd::cancelled)
            end_with(devices);
        return false;
    }
    const StartSequence& s = *start_sequence;
    if (s.enable_cycle) {
        if (!sent(sliding_table_enable(TableEnable::off)))
            return false;
        fixed_pause(s.enable_pause);
        if (stop_requested() || !sent(sliding_table_enable(TableEnable::on)))
            return false;
    }
    // The table may still stand where the line stopped.
    if (s.table_home_first && !sent(sliding_table_move_to_zero()))
        return false;
    WaitStops zero = stops();
    zero.deadline = WaitDeadline(s.zero_bound);
    const WaitEnd end = move_zero_and_wait(zero);
    if (end == WaitEnd::done && !stop_requested())
        return true;
    if (end == WaitEnd::timed_out && !stop_requested()) {
        log_info(QStringLiteral("the arm did not reach zero within %1 s; the line is not started")
                     .arg(s.zero_bound.count() / 1000.0));
        end_with(JobEnd::zero_not_reached);
    }
    return false;
}

void WriteWord::request_pause() {
    QMutexLocker lock(&pause_mutex);
    pause_asked = true;
    resume_asked = false;
}

void WriteWord::request_resume() {
    QMutexLocker lock(&pause_mutex);
    if (pause_held) {
        resume_asked = true;
        if (pause_wakeup)
            pause_wakeup->wake();
    } else {
        pause_asked = false;
    }
}

bool WriteWord::brush_lifted() {
    const ArmState& state = arm_state();
    const std::optional<std::array<double, 3>> now = state.last_position();
    if (!now)
        return false;
    const double travel = state.last_report_travel();
    const std::optional<double> paper = field_number(down_height());
    if (!paper)
        return false;
    return (*now)[2] >= *paper + std::max(least_lift, 2 * travel);
}

bool WriteWord::land_pause_if_asked() {
    {
        QMutexLocker lock(&pause_mutex);
        if (!pause_asked)
            return !stop_requested();
    }
    if (!brush_lifted())
        return !stop_requested();
    WaitWakeup wakeup;
    {
        QMutexLocker lock(&pause_mutex);
        if (!pause_asked) // taken back meanwhile
            return !stop_requested();
        pause_held = true;
        pause_wakeup = &wakeup;
    }
    set_control_signal(ControlSignal::pause);
    log_info(QStringLiteral("paused at character %1, the brush lifted").arg(writing_index + 1));
    emit pause_landed();
    // Held until resumed and the table found again, or stopped; a stop wakes the hold.
    const WaitRecordScope woken_by_stops(arm_state(), WaitKind::status_report, &wakeup);
    bool going_on = false;
    while (!going_on) {
        WaitStops hold = stops();
        hold.wakeup = &wakeup;
        const WaitEnd end = poll_until(
            [&] {
                QMutexLocker lock(&pause_mutex);
                return resume_asked;
            },
            std::chrono::milliseconds(100), hold);
        if (end != WaitEnd::done || stop_requested())
            break;
        const JobEnd table = sliding_table_attached();
        if (table == JobEnd::running) {
            going_on = true;
            break;
        }
        if (table == JobEnd::cancelled)
            break;
        {
            QMutexLocker lock(&pause_mutex);
            resume_asked = false;
        }
        emit resume_refused(static_cast<int>(table));
    }
    {
        QMutexLocker lock(&pause_mutex);
        pause_held = false;
        pause_asked = false;
        resume_asked = false;
        pause_wakeup = nullptr;
    }
    if (!going_on || stop_requested())
        return false;
    set_control_signal(ControlSignal::resume);
    emit resumed();
    return !stop_requested();
}
