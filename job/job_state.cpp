#include "job/job_state.h"

#include "base/guarded.h"

#include <QMutexLocker>

namespace {

using P = JobPhase;
using E = JobEvent;
using G = LineGuard;

// A line is under way in these phases; end keeps where it stood.
bool mid_line(JobPhase phase) {
    return phase == P::writing || phase == P::pausing || phase == P::paused;
}

bool guard_holds(LineGuard guard, JobLine line, bool single) {
    return guard == G::any || (guard == G::single && single) ||
           (guard == G::upper && line == JobLine::upper && !single) ||
           (guard == G::lower && line == JobLine::lower);
}

} // namespace

const std::vector<JobTransition>& job_transitions() {
    static const std::vector<JobTransition> table{
        {P::no_couplet, E::choose, G::any, P::upper_next},
        {P::upper_next, E::choose, G::any, P::upper_next},
        {P::no_couplet, E::choose_single, G::any, P::upper_next},
        {P::upper_next, E::choose_single, G::any, P::upper_next},
        {P::upper_next, E::start, G::any, P::starting},
        {P::lower_next, E::start, G::any, P::starting},
        {P::upper_next, E::continue_line, G::any, P::starting},
        {P::stalled, E::continue_line, G::any, P::starting},
        {P::starting, E::started, G::any, P::writing},
        {P::starting, E::start_refused, G::any, std::nullopt},
        {P::writing, E::pause, G::any, P::pausing},
        {P::pausing, E::paused, G::any, P::paused},
        {P::pausing, E::resume, G::any, P::writing},
        {P::paused, E::resume, G::any, P::writing},
        {P::writing, E::line_done, G::single, P::upper_next},
        {P::pausing, E::line_done, G::single, P::upper_next},
        {P::writing, E::line_done, G::upper, P::lower_next},
        {P::writing, E::line_done, G::lower, P::upper_next},
        {P::pausing, E::line_done, G::upper, P::lower_next},
        {P::pausing, E::line_done, G::lower, P::upper_next},
        {P::writing, E::step_failed, G::any, P::stalled},
        {P::pausing, E::step_failed, G::any, P::stalled},
        {P::paused, E::step_failed, G::any, P::stalled},
        {P::no_couplet, E::end, G::any, P::no_couplet},
        {P::upper_next, E::end, G::any, P::ending},
        {P::lower_next, E::end, G::any, P::ending},
        {P::starting, E::end, G::any, P::ending},
        {P::writing, E::end, G::any, P::ending},
        {P::pausing, E::end, G::any, P::ending},
        {P::paused, E::end, G::any, P::ending},
        {P::stalled, E::end, G::any, P::ending},
        {P::ending, E::end, G::any, P::ending},
        {P::ending, E::ended, G::any, P::upper_next},
    };
    return table;
}

const char* job_phase_name(JobPhase phase) {
    switch (phase) {
    case P::no_couplet:
        return "no couplet";
    case P::upper_next:
        return "upper line next";
    case P::lower_next:
        return "lower line next";
    case P::starting:
        return "starting";
    case P::writing:
        return "writing";
    case P::pausing:
        return "pausing";
    case P::paused:
        return "paused";
    case P::ending:
        return "ending";
    case P::stalled:
        return "stalled";
    }
    return "";
}

const char* job_event_name(JobEvent event) {
    switch (event) {
    case E::choose:
        return "choose";
    case E::choose_single:
        return "choose single";
    case E::start:
        return "start";
    case E::continue_line:
        return "continue";
    case E::started:
        return "started";
    case E::start_refused:
        return "start refused";
    case E::pause:
        return "pause";
    case E::paused:
        return "paused";
    case E::resume:
        return "resume";
    case E::line_done:
        return "line done";
    case E::step_failed:
        return "step failed";
    case E::end:
        return "end";
    case E::ended:
        return "ended";
    }
    return "";
}

JobPhase JobState::phase() const {
    QMutexLocker lock(&mutex);
    return current;
}

JobLine JobState::line() const {
    QMutexLocker lock(&mutex);
    return current_line;
}

std::optional<ContinuePoint> JobState::continue_point() const {
    QMutexLocker lock(&mutex);
    return kept;
}

const JobTransition* JobState::find(JobEvent event) const {
    // Continuing needs a kept place.
    if (event == E::continue_line && !kept)
        return nullptr;
    for (const JobTransition& row : job_transitions())
        if (row.from == current && row.event == event &&
            guard_holds(row.guard, current_line, single))
            return &row;
    return nullptr;
}

bool JobState::allows(JobEvent event) const {
    QMutexLocker lock(&mutex);
    return find(event) != nullptr;
}

bool JobState::apply(JobEvent event, int character) {
    if (!change(event, character))
        return false;
    // Outside the lock: the watcher may read the state.
    if (on_change)
        on_change();
    return true;
}

bool JobState::change(JobEvent event, int character) {
    QMutexLocker lock(&mutex);
    const JobTransition* row = find(event);
    if (!row)
        return false;
    const JobPhase from = current;
    const JobLine from_line = current_line;
    switch (event) {
    case E::choose:
    case E::choose_single:
        current_line = JobLine::upper;
        single = event == E::choose_single;
        kept.reset();
        break;
    case E::start:
        before_start = from;
        before_start_line = current_line;
        kept.reset();
        break;
    case E::continue_line:
        before_start = from;
        before_start_line = current_line;
        current_line = kept->line;
        break;
    case E::start_refused:
        current_line = before_start_line;
        break;
    case E::line_done:
        current_line = current_line == JobLine::upper && !single ? JobLine::lower : JobLine::upper;
        kept.reset();
        break;
    case E::step_failed:
        kept = ContinuePoint{current_line, character};
        break;
    case E::end:
        if (mid_line(from))
            kept = ContinuePoint{current_line, character};
        break;
    case E::ended:
        current_line = JobLine::upper;
        break;
    default:
        break;
    }
    current = row->to.value_or(before_start);
    // What the operator and the arm did, so a day's work reads back from the log.
    log_info(QStringLiteral("job: %1 line, %2: %3 -> %4%5")
                 .arg(from_line == JobLine::upper ? "upper" : "lower", job_event_name(event),
                      job_phase_name(from), job_phase_name(current),
                      kept && (event == E::step_failed || event == E::end)
                          ? QStringLiteral(", kept at character %1").arg(kept->character + 1)
                          : QString()));
    return true;
}

bool JobState::task_in_progress() const {
    const JobPhase p = phase();
    return p != P::no_couplet && p != P::upper_next;
}

bool JobState::line_running() const {
    const JobPhase p = phase();
    return p == P::starting || p == P::writing || p == P::pausing || p == P::paused;
}

void JobState::reset() {
    {
        QMutexLocker lock(&mutex);
        current = P::no_couplet;
        current_line = JobLine::upper;
        before_start = P::no_couplet;
        before_start_line = JobLine::upper;
        kept.reset();
        single = false;
    }
    if (on_change)
        on_change();
}

void JobState::set_on_change(std::function<void()> watcher) {
    on_change = std::move(watcher);
}
