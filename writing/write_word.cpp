#include "writing/write_word.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "writing/line_estimate.h"
#include "writing/path_streaming.h"
#include "writing/stroke_file.h"
#include "writing/stroke_parser.h"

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
    return cancelled || (link_lost && link_lost->load());
}

WaitStops WriteWord::stops() const {
    WaitStops stops;
    stops.cancelled = &cancelled;
    stops.link_lost = link_lost;
    return stops;
}

void WriteWord::run() {
    run_guarded([&] {
        unwritten = first_character;
        for (int i = first_character; i < static_cast<int>(couplet_list.size()); ++i) {
            if (stop_requested() || !write_character_at(i, couplet_list[i]))
                return;
        }
        if (!stop_requested())
            finish_line();
    });
}

bool WriteWord::table_wait(const std::function<WaitEnd(const WaitStops&)>& wait) {
    WaitStops bounded = stops();
    bounded.deadline = WaitDeadline(table_bound);
    const WaitEnd end = wait(bounded);
    if (end == WaitEnd::done)
        return true;
    // A stop that came as the bound ran out ends the job without a message too.
    if (end == WaitEnd::cancelled || end == WaitEnd::link_lost || stop_requested())
        return false;
    log_info(QStringLiteral("the sliding table did not answer within %1 s; the line ends")
                 .arg(table_bound.count() / 1000.0));
    show_hint(QStringLiteral("滑动台无响应"));
    return false;
}

bool WriteWord::write_character_at(int index, int glyph_id) {
    begin_step(index, WriteStep::dip);
    if (!table_wait(wait_sliding_table_zero) || stop_requested())
        return false;
    const double position = table_position(index);
    if (dips_before(index, 0) && !dip_brush())
        return false;
    begin_step(index, WriteStep::table_out);
    if (!move_table_to(position))
        return false;
    const QString text = glyph_text ? glyph_text(glyph_id) : read_stroke_file(glyph_id);
    emit write_info(text);
    return step([this] { pause_for(writing_pause); }) && write_strokes(index, text) &&
           return_home(index);
}

void WriteWord::begin_step(int index, WriteStep cycle_step) {
    emit step_begun(index, static_cast<int>(cycle_step));
}

bool WriteWord::step(const std::function<void()>& action) {
    if (stop_requested())
        return false;
    action();
    return !stop_requested();
}

double WriteWord::table_position(int index) const {
    const QString spacing_text = spacing();
    const std::optional<double> distance = field_number(spacing_text);
    if (!distance)
        fail(QStringLiteral("spacing '%1' is no number; the line ends").arg(spacing_text));
    return *distance * index;
}

bool WriteWord::dip_brush() {
    const WaitStops stops = this->stops();
    return step([] { set_control_signal(ControlSignal::run); }) && step([&] {
               const QStringList ink = arm_state().lnkstone_position2();
               if (ink.size() != 3)
                   fail(QStringLiteral("ink-stone position '%1' is not x y z").arg(ink.join(' ')));
               linear_movement(ink[0], ink[1], ink[2], stops);
           }) &&
           step([&] { relative_movement(0, -25, 11, stops); }) &&
           step([&] { relative_movement(0, -25, 20, stops); });
}

bool WriteWord::dips_before(int index, int stroke) const {
    if (!dip_plan)
        return stroke == 0;
    // The brush may have dried since it was dipped last: the first character written
    // is dipped for.
    return (stroke == 0 && index == first_character) || dip_plan->dips_before(index, stroke);
}

bool WriteWord::move_table_to(double position) {
    if (!step([&] { set_sliding_table_position(position); }))
        return false;
    // A refused position leaves nothing for the in-position wait to wait for.
    if (position < 0 || position > sliding_table_max_position)
        fail(QStringLiteral("sliding-table position %1 refused; the line ends").arg(position));
    return table_wait(wait_sliding_table_in_position) && !stop_requested();
}

bool WriteWord::write_strokes(int index, const QString& text) {
    begin_step(index, WriteStep::writing);
    writing_index = index;
    if (!step([] { set_control_signal(ControlSignal::run); }) || !step([&] { write_word(text); }))
        return false;
    // Every path completed (or the character ended at a stroke that does not
    // parse): a stalled line goes on after it.
    unwritten = index + 1;
    return true;
}

bool WriteWord::return_home(int index) {
    begin_step(index, WriteStep::after_writing);
    const WaitStops stops = this->stops();
    if (!step([] { set_control_signal(ControlSignal::finish); }) ||
        !step([&] { relative_movement(0, 0, 20, stops); }) ||
        !step([&] { move_zero_and_wait(stops); }))
        return false;
    begin_step(index, WriteStep::table_home);
    return step([] { sliding_table_move_to_zero(); }) && table_wait(wait_sliding_table_zero) &&
           !stop_requested();
}

void WriteWord::write_word(const QString& text) {
    const int index = writing_index;
    // A dip between strokes: off the paper as after a character, then the dip.
    StrokeDips dips;
    dips.due = [&](int stroke) { return dips_before(index, stroke); };
    dips.dip = [&] {
        const WaitStops stops = this->stops();
        return step([&] { relative_movement(0, 0, 20, stops); }) && dip_brush();
    };
    write_character(
        text, down_height, stops(), [&](int confirmed) { emit paths_confirmed(index, confirmed); },
        dips);
}

void WriteWord::finish_line() {
    unwritten = static_cast<int>(couplet_list.size());
    finished = true;
    emit task_over();
}
