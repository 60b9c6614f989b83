#pragma once

// Where the writing of a couplet stands: one phase, the line it concerns, and
// the place a line broken off may be continued from. Every change goes
// through `apply` and the transition table below; an event that the table
// does not list for the present phase is refused and changes nothing.
// The main window owns the one JobState and applies events on the GUI thread;
// reads are safe from any thread.

#include <QMutex>

#include <functional>
#include <optional>
#include <vector>

enum class JobPhase {
    no_couplet, // nothing chosen yet
    upper_next, // the upper line waits for start
    lower_next, // the upper line is written; the lower line waits for start
    starting,   // the start sequence runs: devices, the table's enable, the arm to zero
    writing,    // the job writes the line
    pausing,    // pause asked: it lands once the brush is off the paper
    paused,     // the arm holds with the brush lifted
    ending,     // the arm has been stopped; end's way home is under way
    stalled,    // a step failed or the link was lost; continue from it, or end
};

enum class JobEvent {
    choose,        // a couplet chosen
    choose_single, // a set of one line chosen (a scroll or a square alone)
    start,         // a line started from its beginning
    continue_line, // a broken-off line started again at its kept character
    started,       // the start sequence is through; the job writes
    start_refused, // the start sequence gave up (no table, no zero, lost link)
    pause,         // the operator asked for a pause
    paused,        // the pause landed, brush lifted
    resume,        // the operator went on
    line_done,     // every character of the line written
    step_failed,   // a step did not end as done (bound, failed send, lost link)
    end,           // "结束", or the arm reported a path out of bounds
    ended,         // end's commands are out; nothing of the job moves any more
};

enum class JobLine { upper, lower };

// Which line a row of the table applies to; `single`: the one line of a set
// that has no other.
enum class LineGuard { any, upper, lower, single };

// One row of the transition table. No `to`: back to the phase (and line) that
// the start came from.
struct JobTransition {
    JobPhase from;
    JobEvent event;
    LineGuard guard;
    std::optional<JobPhase> to;
};

// The table itself, in the order `apply` looks rows up (first match wins).
const std::vector<JobTransition>& job_transitions();

// Where a line broken off (stalled, or ended mid-line) can be continued.
struct ContinuePoint {
    JobLine line = JobLine::upper;
    int character = 0; // the first character not written whole
};

// A name for logs and tests.
const char* job_phase_name(JobPhase phase);
const char* job_event_name(JobEvent event);

class JobState {
public:
    JobPhase phase() const;
    // The line that comes next or is being written.
    JobLine line() const;
    // The kept place of a line broken off, if any.
    std::optional<ContinuePoint> continue_point() const;

    // Applies the event by the table; false (nothing changes) when it lists
    // no row for it. `character` is where the line stands for step_failed and
    // end (the first character not written whole), the kept character for
    // continue_line is the continue point's.
    bool apply(JobEvent event, int character = 0);

    // A couplet is under way: chosen and started, until its lower line is
    // written or it is ended. Choosing another couplet, calibrating, the
    // firmware update and disconnecting wait until then.
    bool task_in_progress() const;
    // The arm is driven by the job or its start: writing, pausing, paused, starting.
    bool line_running() const;
    // Whether the table lists `event` for the present phase and line.
    bool allows(JobEvent event) const;

    // Back to the start: no couplet (the program's start, tests).
    void reset();

    // Called after every change (an event applied, a reset), on the thread that
    // made it; set once, before events are applied.
    void set_on_change(std::function<void()> watcher);

private:
    const JobTransition* find(JobEvent event) const;
    bool change(JobEvent event, int character);
    std::function<void()> on_change;

    mutable QMutex mutex;
    JobPhase current = JobPhase::no_couplet;
    JobLine current_line = JobLine::upper;
    // The phase a refused start returns to.
    JobPhase before_start = JobPhase::no_couplet;
    JobLine before_start_line = JobLine::upper;
    std::optional<ContinuePoint> kept;
    bool single = false; // the chosen set has one line only
};
