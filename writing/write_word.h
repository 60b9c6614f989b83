#pragma once

// The writing job: one line of a couplet, written character by character on
// a thread of its own. It talks to the arm only through commands and the
// waits on what the receiver reports.

#include "writing/dip_plan.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

struct WaitStops;
enum class WriteStep;
enum class WaitEnd;

class WriteWord : public QThread {
    Q_OBJECT
public:
    // A thread-safe source of a field's current text.
    using TextSource = std::function<QString()>;

    // Bound of each sliding-table wait: the wait refuses pause and end, so a
    // table that never answers must not hold the job for ever.
    static constexpr std::chrono::seconds sliding_table_bound{60};
    // Pause between reading the stroke file and writing.
    static constexpr std::chrono::milliseconds pause_before_writing{200};

    WriteWord(std::vector<int> couplet_list, TextSource down_height, TextSource spacing,
              QObject* parent = nullptr);
    ~WriteWord() override;

    // The receiver's stop request: the job ends when the link is lost.
    void set_link_lost(const std::atomic<bool>* flag) { link_lost = flag; }
    // Where a glyph's stroke text comes from; the built-in stroke files unless set.
    void set_glyph_texts(std::function<QString(int)> source) { glyph_text = std::move(source); }
    // Replaces the sliding-table bound (tests).
    void set_sliding_table_bound(std::chrono::milliseconds bound) { table_bound = bound; }
    // Replaces the pause before writing (tests whose subject is not the pause).
    void set_pause_before_writing(std::chrono::milliseconds pause) { writing_pause = pause; }
    // When to dip, for the whole line; a dip before every character unless set.
    // The first character the job writes is always dipped for. Set before start.
    void set_dip_plan(DipPlan plan) { dip_plan = std::move(plan); }

    // Asks the job to end at its next test; returns at once.
    void request_cancel();
    bool cancel_requested() const { return cancelled.load(); }

    // Writes one character from its stroke file text: all paths, then the wait
    // until the arm has completed them.
    void write_word(const QString& text);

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

signals:
    // The stroke file text of the character about to be written.
    void write_info(const QString& text);
    // The line has been written.
    void task_over();
    // A step of a character's cycle begins (`step` a WriteStep).
    void step_begun(int index, int step);
    // The arm has completed this many of the character's paths.
    void paths_confirmed(int index, int confirmed);

protected:
    void run() override;

private:
    bool stop_requested() const;
    // What ends the job's waits: its cancellation and a lost link.
    WaitStops stops() const;
    // Runs one sliding-table wait under the bound; false when the job must end.
    bool table_wait(const std::function<WaitEnd(const WaitStops&)>& wait);
    // One character cycle, its steps below in order; each is false when the job must end.
    bool write_character_at(int index, int glyph_id);
    void begin_step(int index, WriteStep cycle_step);
    // Runs one action only while the job is neither cancelled nor cut off.
    bool step(const std::function<void()>& action);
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

    const std::vector<int> couplet_list;
    const TextSource down_height;
    const TextSource spacing;
    std::function<QString(int)> glyph_text;
    std::atomic<bool> cancelled{false};
    const std::atomic<bool>* link_lost = nullptr;
    std::chrono::milliseconds table_bound = sliding_table_bound;
    std::chrono::milliseconds writing_pause = pause_before_writing;
    std::optional<DipPlan> dip_plan;
    int first_character = 0;
    int writing_index = 0;
    std::atomic<int> unwritten{0};
    std::atomic<bool> finished{false};
};
