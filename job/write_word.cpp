#include "job/write_word.h"

#include "base/guarded.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"
#include "job/path_streaming.h"
#include "link/arm_halt.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "link/tx_packet.h"
#include "planning/line_estimate.h"

#include <utility>

WriteWord::WriteWord(std::vector<int> ids, TextSource down_height_source, TextSource spacing_source,
                     QObject* parent)
    : QThread(parent), couplet_list(std::move(ids)), down_height(std::move(down_height_source)),
      spacing(std::move(spacing_source)) {}

WriteWord::~WriteWord() {
    request_cancel();
    wait();
}

void WriteWord::request_cancel() {
    cancelled = true;
    // A motion wait under way ends now, not a period later.
    arm_state().wake_waits();
}

bool WriteWord::stop_requested() const {
    return cancelled || arm_state().motion_halt || (link_lost && link_lost->load());
}

WaitStops WriteWord::stops() const {
    WaitStops stops;
    stops.cancelled = &cancelled;
    stops.halted = &arm_state().motion_halt;
    stops.link_lost = link_lost;
    return stops;
}

void WriteWord::end_with(JobEnd why) {
    JobEnd running = JobEnd::running;
    cause.compare_exchange_strong(running, why);
}

void WriteWord::run() {
    SendGate send_gate(&cancelled);
    gate = &send_gate;
    run_guarded([&] {
        unwritten = first_character;
        if (start_sequence) {
            // This job's frames may go out again; a stop sent before it was made
            // (end, out of bounds) held back the job before.
            arm_state().motion_halt = false;
            if (!run_start_sequence())
                return;
            line_began = true;
            emit started();
        }
        for (int i = first_character; i < static_cast<int>(couplet_list.size()); ++i) {
            if (stop_requested() || !write_character_at(i, couplet_list[i]))
                return;
        }
        if (!stop_requested())
            finish_line();
    });
    gate = nullptr;
    if (finished)
        return;
    // Why it ended: the one who stopped it, a lost link, or a step that failed.
    if (cancelled)
        end_with(JobEnd::cancelled);
    else if (link_lost && link_lost->load())
        end_with(JobEnd::link_lost);
    else if (arm_state().motion_halt)
        end_with(JobEnd::halted);
    else
        end_with(JobEnd::step_failed);
    const JobEnd why = cause.load();
    if (why == JobEnd::cancelled || why == JobEnd::halted)
        return;
    if (start_sequence && !line_began) {
        emit start_refused(static_cast<int>(why));
        return;
    }
    // Nothing of the line moves on: the arm stops where the step left it.
    if (why != JobEnd::link_lost)
        halt_arm(arm_state());
    log_info(QStringLiteral("the line stopped at character %1").arg(unwritten.load() + 1));
    emit stalled(unwritten.load(), static_cast<int>(why));
}

bool WriteWord::table_wait(const std::function<WaitEnd(const WaitStops&)>& wait) {
    WaitStops bounded = stops();
    bounded.deadline = WaitDeadline(table_bound);
    const WaitEnd end = wait(bounded);
    if (end == WaitEnd::done)
        return !stop_requested();
    // A stop that came as the bound ran out ends the job as that stop.
    if (end == WaitEnd::cancelled || end == WaitEnd::link_lost || stop_requested())
        return false;
    log_info(QStringLiteral("the sliding table did not answer within %1 s; the line ends")
                 .arg(table_bound.count() / 1000.0));
    end_with(JobEnd::table_not_answering);
    return false;
}

bool WriteWord::write_character_at(int index, int glyph_id) {
    writing_index = index;
    begin_step(index, WriteStep::dip);
    if (!land_pause_if_asked() || !table_wait(wait_sliding_table_zero))
        return false;
    const double position = table_position(index);
    if (dips_before(index, 0) && !dip_brush())
        return false;
    begin_step(index, WriteStep::table_out);
    if (!move_table_to(position))
        return false;
    const QString text = glyph_text ? glyph_text(glyph_id) : read_stroke_file(glyph_id);
    emit write_info(text);
    return step([this] { fixed_pause(writing_pause); }) && write_strokes(index, text) &&
           return_home(index);
}

void WriteWord::begin_step(int index, WriteStep cycle_step) {
    emit step_begun(index, static_cast<int>(cycle_step));
}

bool WriteWord::step(const std::function<void()>& action) {
    if (stop_requested() || !land_pause_if_asked())
        return false;
    action();
    if (gate && gate->failures() > send_failures_seen) {
        send_failures_seen = gate->failures();
        log_info(QStringLiteral("a command of the line did not go out; the line ends"));
        end_with(JobEnd::send_failed);
        return false;
    }
    return !stop_requested();
}

bool WriteWord::send_step(const std::function<CommandResult()>& command) {
    CommandResult result = CommandResult::not_sent(QString());
    if (!step([&] { result = command(); }))
        return false;
    return sent(result);
}

bool WriteWord::sent(const CommandResult& result) {
    if (result.sent())
        return true;
    if (!stop_requested()) {
        log_info(QStringLiteral("a command of the line did not go out (%1); the line ends")
                     .arg(result.failure()));
        end_with(JobEnd::send_failed);
    }
    return false;
}

bool WriteWord::arrived(bool arrival) {
    if (arrival || stop_requested())
        return arrival;
    // A movement whose command did not go out never began: step() ends the
    // line as the failed send it was.
    if (gate && gate->failures() > send_failures_seen)
        return false;
    end_with(JobEnd::movement_not_arrived);
    return false;
}

double WriteWord::table_position(int index) const {
    if (placed_position)
        if (const std::optional<double> own = placed_position(couplet_list[std::size_t(index)]))
            return *own;
    const QString spacing_text = spacing();
    const std::optional<double> distance = field_number(spacing_text);
    if (!distance)
        fail(QStringLiteral("spacing '%1' is no number; the line ends").arg(spacing_text));
    return *distance * index;
}

bool WriteWord::dip_brush() {
    const WaitStops stops = this->stops();
    bool ok = true;
    const auto move = [&](const std::function<bool()>& movement) {
        return ok && step([&] { ok = arrived(movement()); }) && ok;
    };
    return step([] { set_control_signal(ControlSignal::run); }) && move([&] {
               const QStringList ink = arm_state().lnkstone_position2();
               if (ink.size() != 3)
                   fail(QStringLiteral("ink-stone position '%1' is not x y z").arg(ink.join(' ')));
               return linear_movement(ink[0], ink[1], ink[2], stops);
           }) &&
           move([&] { return relative_movement(0, -25, 11, stops); }) &&
           move([&] { return relative_movement(0, -25, 20, stops); });
}

bool WriteWord::dips_before(int index, int stroke) const {
    // A plan of another line (or none): a dip before every character.
    if (!dip_plan || dip_plan->strokes.size() != couplet_list.size())
        return stroke == 0;
    // The brush may have dried since it was dipped last: the first character written
    // is dipped for.
    return (stroke == 0 && index == first_character) || dip_plan->dips_before(index, stroke);
}

bool WriteWord::move_table_to(double position) {
    // A refused position leaves nothing for the in-position wait to wait for.
    if (position < 0 || position > sliding_table_max_position) {
        const CommandResult refused = set_sliding_table_position(position); // tells the operator
        fail(QStringLiteral("sliding-table position %1 refused (%2); the line ends")
                 .arg(position)
                 .arg(refused.failure()));
    }
    if (!send_step([&] { return set_sliding_table_position(position); }))
        return false;
    return table_wait(wait_sliding_table_in_position);
}

bool WriteWord::write_strokes(int index, const QString& text) {
    begin_step(index, WriteStep::writing);
    bool whole = false;
    if (!step([] { set_control_signal(ControlSignal::run); }) ||
        !step([&] { whole = write_word(text); }))
        return false;
    if (!whole) {
        if (!stop_requested())
            end_with(JobEnd::stroke_failed);
        return false;
    }
    // Every path completed: a stalled line goes on after it.
    unwritten = index + 1;
    return true;
}

bool WriteWord::return_home(int index) {
    begin_step(index, WriteStep::after_writing);
    const WaitStops stops = this->stops();
    bool ok = true;
    if (!step([] { set_control_signal(ControlSignal::finish); }) ||
        !step([&] { ok = arrived(relative_movement(0, 0, 20, stops)); }) || !ok)
        return false;
    WaitEnd zero = WaitEnd::failed;
    if (!step([&] { zero = move_zero_and_wait(stops); }))
        return false;
    if (zero != WaitEnd::done) {
        end_with(JobEnd::movement_not_arrived);
        return false;
    }
    begin_step(index, WriteStep::table_home);
    return send_step(sliding_table_move_to_zero) && table_wait(wait_sliding_table_zero);
}

bool WriteWord::write_word(const QString& text) {
    const int index = writing_index;
    // A dip between strokes: off the paper as after a character, then the dip.
    StrokeDips dips;
    dips.due = [&](int stroke) { return dips_before(index, stroke); };
    dips.dip = [&] {
        const WaitStops stops = this->stops();
        bool ok = true;
        return step([&] { ok = arrived(relative_movement(0, 0, 20, stops)); }) && ok && dip_brush();
    };
    bool held_on = true;
    const CharacterEnd end = write_character(
        text, down_height, stops(), [&](int confirmed) { emit paths_confirmed(index, confirmed); },
        dips, [&] { return held_on = land_pause_if_asked(); });
    if (end == CharacterEnd::send_failed)
        end_with(JobEnd::send_failed);
    return end == CharacterEnd::complete && held_on;
}

void WriteWord::finish_line() {
    unwritten = static_cast<int>(couplet_list.size());
    finished = true;
    cause = JobEnd::finished;
    emit task_over();
}
