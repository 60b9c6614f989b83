#pragma once

// The writing job: one line of a couplet, written character by character on
// a thread of its own, after the start sequence when it has one. It talks to
// the arm only through commands and the waits on what the receiver reports,
// and reports what happened as signals; it never waits for the operator.
//
// A step that does not end as done (a movement ended by its bound, a table
// that does not answer, a failed send, a stroke that does not parse, a lost
// link) stops the arm at once and ends the line as a stall at that character.
// A pause lands only while the brush is off the paper: at a step of the
// character cycle, or between two strokes, once the arm reports the brush
// lifted; the job then holds until it is resumed.

#include "planning/dip_plan.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

struct CommandResult;
struct WaitStops;
class WaitWakeup;
enum class WriteStep;
enum class WaitEnd;

// Why a job ended, or why its start or a resume was refused.
enum class JobEnd {
    running,              // not ended yet
    finished,             // every character written
    cancelled,            // end or quitting asked the job to stop
    halted,               // the arm was stopped by another thread (out of bounds, end)
    link_lost,            // the receiver lost the link
    no_sliding_table,     // the devices reply lacks the sliding table, or none came
    zero_not_reached,     // the arm did not report the zero position within its bound
    movement_not_arrived, // a point movement ended by its bound
    table_not_answering,  // a sliding-table wait ended by its bound
    send_failed,          // a command did not go out
    stroke_failed,        // a stroke of the character did not parse
    step_failed,          // another failure of a step (logged): spacing, stroke file, table range
};

// What the job does before its first character, when it starts a line.
struct StartSequence {
    bool enable_cycle = true;      // the table's enable off, a pause, on (a start from rest)
    bool table_home_first = false; // the table sent home first (a line continued)
    std::chrono::milliseconds enable_pause{1000};
    std::chrono::milliseconds zero_bound{30000}; // the arm's way to zero
};

class WriteWord : public QThread {
    Q_OBJECT
public:
    // A thread-safe source of a field's current text.
    using TextSource = std::function<QString()>;

    // Bound of each sliding-table wait: a table that never answers must not
    // hold the job for ever.
    static constexpr std::chrono::seconds sliding_table_bound{60};
    // Pause between reading the stroke file and writing.
    static constexpr std::chrono::milliseconds pause_before_writing{200};
    // The devices reply's wait: 50 checks 0.1 s apart.
    static constexpr int devices_reply_checks = 50;
    static constexpr std::chrono::milliseconds devices_reply_period{100};

    WriteWord(std::vector<int> couplet_list, TextSource down_height, TextSource spacing,
              QObject* parent = nullptr);
    ~WriteWord() override;

    // The receiver's stop request: the job ends when the link is lost.
    void set_link_lost(const std::atomic<bool>* flag) { link_lost = flag; }
    // Where a glyph's stroke text comes from; the built-in stroke files unless set.
    void set_glyph_texts(std::function<QString(int)> source) { glyph_text = std::move(source); }
    // Where the table stands for a glyph that has a place of its own (a set's
    // characters); the others lie at spacing x index.
    void set_placed_positions(std::function<std::optional<double>(int glyph)> source) {
        placed_position = std::move(source);
    }
    // Replaces the sliding-table bound (tests).
    void set_sliding_table_bound(std::chrono::milliseconds bound) { table_bound = bound; }
    // Replaces the pause before writing (tests whose subject is not the pause).
    void set_pause_before_writing(std::chrono::milliseconds pause) { writing_pause = pause; }
    // When to dip, for the whole line; a dip before every character unless set.
    // The first character the job writes is always dipped for. Set before start.
    void set_dip_plan(DipPlan plan) { dip_plan = std::move(plan); }
    // Runs the start sequence before the first character. Set before start.
    void set_start_sequence(StartSequence sequence) { start_sequence = sequence; }

    // Asks the job to end at its next test; returns at once.
    void request_cancel();
    bool cancel_requested() const { return cancelled.load(); }
    // Asks for a pause; it lands once the brush is off the paper (pause_landed).
    void request_pause();
    // Takes a pause back: one not landed yet is dropped; a landed one goes on
    // after the devices query finds the table (resumed), else resume_refused.
    void request_resume();

    // Writes one character from its stroke file text: all paths, then the wait
    // until the arm has completed them. False when the character was not written whole.
    bool write_word(const QString& text);

    const std::vector<int>& glyphs() const { return couplet_list; }

    // Begins the line at this character (a line continued after a stall); the
    // characters before it count as written. Set before start.
    void set_first_character(int index) { first_character = index; }
    int first() const { return first_character; }
    // The first character whose paths the arm has not all completed: where a
    // stalled line goes on. The line's length once it is finished.
    int first_unwritten() const { return unwritten.load(); }
    // Whether the line was finished (task_over emitted).
    bool line_finished() const { return finished.load(); }
    // Why the job ended; running until then.
    JobEnd end_cause() const { return cause.load(); }

signals:
    // The start sequence is through; the first character begins.
    void started();
    // The start sequence gave up (`cause` a JobEnd); nothing of the line was written.
    void start_refused(int cause);
    // The stroke file text of the character about to be written.
    void write_info(const QString& text);
    // The line has been written.
    void task_over();
    // A step failed or the link was lost at `character` (`cause` a JobEnd); the arm is stopped.
    void stalled(int character, int cause);
    // The arm holds with the brush off the paper.
    void pause_landed();
    // The arm goes on after a pause.
    void resumed();
    // A resume found no sliding table (`cause` a JobEnd); the arm still holds.
    void resume_refused(int cause);
    // A step of a character's cycle begins (`step` a WriteStep).
    void step_begun(int index, int step);
    // The arm has completed this many of the character's paths.
    void paths_confirmed(int index, int confirmed);

protected:
    void run() override;

private:
    bool stop_requested() const;
    // What ends the job's waits: its cancellation, a halted arm and a lost link.
    WaitStops stops() const;
    // Records why the line ends, unless a reason is recorded already.
    void end_with(JobEnd why);
    // One of the fixed pauses; a stop ends it at once.
    void fixed_pause(std::chrono::milliseconds pause);
    // The start sequence: devices, the enable cycle, the arm to zero.
    bool run_start_sequence();
    // Waits for a devices reply that lists the sliding table.
    JobEnd sliding_table_attached();
    // Runs one sliding-table wait under the bound; false when the job must end.
    bool table_wait(const std::function<WaitEnd(const WaitStops&)>& wait);
    // One character cycle, its steps below in order; each is false when the job must end.
    bool write_character_at(int index, int glyph_id);
    void begin_step(int index, WriteStep cycle_step);
    // Runs one action only while the job is neither stopped nor cut off,
    // landing a pause first; false when the job must end (a send failed too).
    bool step(const std::function<void()>& action);
    // A step that sends one command; one that did not go out ends the line (send_failed).
    bool send_step(const std::function<CommandResult()>& command);
    // Whether the command went out; ends the line as send_failed when it did not,
    // unless the job was stopped meanwhile.
    bool sent(const CommandResult& result);
    // A point movement whose arrival did not come ends the line; one whose
    // command did not go out is left to step(), as a failed send.
    bool arrived(bool arrival);
    // Where the character at `index` lies on the sliding table, by the spacing.
    double table_position(int index) const;
    // Run, to the ink stone, and the two lifts out of it.
    bool dip_brush();
    // Whether the plan dips before this stroke (from 0) of the character.
    bool dips_before(int index, int stroke) const;
    // The table to the character's place, and the wait until it is there.
    bool move_table_to(double position);
    // Run and the character's paths, until the arm has completed them.
    bool write_strokes(int index, const QString& text);
    // Finish, the lift, the arm to zero, and the table to zero with its wait.
    bool return_home(int index);
    void finish_line();
    // Lands an asked-for pause when the brush is off the paper, and holds
    // until resumed or stopped; false when the job must end.
    bool land_pause_if_asked();
    // The brush stands off the paper by more than the arm travels between two reports.
    bool brush_lifted();

    const std::vector<int> couplet_list;
    const TextSource down_height;
    const TextSource spacing;
    std::function<QString(int)> glyph_text;
    std::function<std::optional<double>(int)> placed_position;
    std::atomic<bool> cancelled{false};
    const std::atomic<bool>* link_lost = nullptr;
    std::chrono::milliseconds table_bound = sliding_table_bound;
    std::chrono::milliseconds writing_pause = pause_before_writing;
    std::optional<StartSequence> start_sequence;
    std::optional<DipPlan> dip_plan;
    int first_character = 0;
    int writing_index = 0;
    std::atomic<int> unwritten{0};
    std::atomic<bool> finished{false};
    std::atomic<JobEnd> cause{JobEnd::running};
    int send_failures_seen = 0;
    class SendGate* gate = nullptr;

    // The pause: asked, landed and resumed under `pause_mutex`.
    mutable QMutex pause_mutex;
    bool pause_asked = false;
    bool pause_held = false;
    bool resume_asked = false;
    WaitWakeup* pause_wakeup = nullptr; // the hold's wakeup while it lasts
    bool line_began = false;            // the start sequence is through
};
