#pragma once

#include "glyphs/couplet_table.h"
#include "job/write_word.h"
#include "planning/ink_figures.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GlyphTexts;
class JobSettings;
class JobState;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
enum class JobLine;
struct StartSequence;
struct TaughtValues;
struct WindowActivity;

// Job control: start with its checks and start sequence, pause and resume,
// end, and what the writing job reports back. The part owns
// the writing job and applies every event to the window's JobState.
class JobPart : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QPushButton* start_button = nullptr;   // "开始" / "暂停"
        QPushButton* end_button = nullptr;     // "结束"
        QPlainTextEdit* stroke_text = nullptr; // the stroke text of the glyph under way
        // The setting fields, read only from a start until end.
        QLineEdit* down_height_field = nullptr;
        QLineEdit* spacing_field = nullptr;
        QLineEdit* pen_lift_field = nullptr;
        QLineEdit* ink_stone_field = nullptr;
    };
    struct Shared {
        JobState* job = nullptr;
        WindowActivity* activity = nullptr;
        std::shared_ptr<GlyphTexts> texts;
        std::shared_ptr<const JobSettings> settings; // the job's copies of the fields
        const TaughtValues* taught = nullptr;
        const std::optional<InkFigures>* ink = nullptr; // the figures in use
        const std::atomic<bool>* link_lost = nullptr;
    };
    JobPart(const Widgets& widgets, const Shared& shared, QObject* parent = nullptr);
    ~JobPart() override;

    // The writing job started last, if any.
    WriteWord* writing_job() const { return writethread; }

    // Bound of the start sequence's wait for the arm at zero.
    static constexpr std::chrono::seconds start_zero_bound{30};
    // The pause between the sliding table's enable off and on at a start from rest.
    static constexpr std::chrono::seconds enable_cycle_pause{1};
    // The fixed pauses of the start and of every new job (tests that do not measure them drop
    // them).
    std::chrono::milliseconds enable_pause_at_start = enable_cycle_pause;
    std::chrono::milliseconds job_pause_before_writing = WriteWord::pause_before_writing;

    // A line left unfinished (by a crash) brought back by the events that led
    // to its stall at `character`; false when the job's state cannot take them.
    bool replay_stall(JobLine line, int character);
    // Cancels the writing job, if one runs, and waits, serving messages, until it has ended.
    void stop_writing();
    // Quitting: no job may start or outlive the window from now on.
    void end_writing_for_good();

public slots:
    void startwrite();
    void endwrite();
    void changebutton();
    void writeinfo_to_plaintext(const QString& text);
    // Starts the stalled line again at `character`, its time so far `spent_seconds`.
    void continue_line(int character, double spent_seconds);
    // A couplet was chosen, its upper line `upper_length` glyphs long.
    void couplet_chosen(int upper_length);
    // The receiver reported a path out of bounds and stopped the arm.
    void out_of_bounds_reported();
    // Quitting with a task under way: the arm stops and goes home as on end.
    void end_task_on_quit();

signals:
    // A job is about to start (its signals can be connected now), with the
    // line's working time before, for a continued line.
    void line_started(WriteWord* job, double earlier_seconds);
    // Pause asked (true) or resumed (false).
    void paused(bool paused);
    // The running line stalled at `character`.
    void line_stalled(int character);
    // The running line was written whole.
    void line_done();
    // End number `end` begins at `character`; the line was under way when `mid_line`.
    void end_begun(int end, int character, bool mid_line);
    // A stall kept before is no longer to be continued.
    void stall_dropped();
    // End number `end` is through: the upper line comes next.
    void end_done(int end);
    // Start pressed on a stalled line: the operator is asked whether to go on.
    void continue_asked();
    // A typed ink-stone position was taken over at a start.
    void ink_stone_taught(const QStringList& xyz);
    // A down height far below the one taught was confirmed at a start.
    void down_height_confirmed(double height);

private:
    // The start button as a line runs ("暂停") or stands ("开始").
    void show_start_button(bool running);
    // The four setting fields: read only from a start until end.
    void lock_job_fields(bool locked);
    // The line the next start writes.
    std::vector<int> next_line() const;
    // The checks before a line starts, and what a start takes over.
    bool line_may_start();
    // A line from its start, or continued: the job with its start sequence
    // (devices, enable cycle, zero), which runs on the job's thread.
    void begin_line();
    void start_job(const std::vector<int>& line, int first_character, const StartSequence& sequence,
                   double earlier_seconds);
    // The job's start sequence gave up (`cause` a JobEnd).
    void start_refused(WriteWord* job, int cause);
    // The job stopped at `character` (`cause` a JobEnd): the line stalls there.
    void job_stalled(WriteWord* job, int character, int cause);
    // End: the stop (unless sent already), the job's end, finish, the arm and
    // the table home; the table's once it stands when it was on its way.
    void end_line(bool stopped_already);
    void finish_end(int end);

    Widgets ui;
    JobState& job_progress;
    WindowActivity& activity;
    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<const JobSettings> settings_copy;
    const TaughtValues& taught;
    const std::optional<InkFigures>& ink_figures;
    const std::atomic<bool>& link_lost;
    bool start_btn = false;
    WriteWord* writethread = nullptr;
    // Length of the chosen couplet's upper line.
    int chosen_upper_length = upper_line_length;
    bool window_closing = false;
    // Going on after a stall: the character it stopped at, and the line's time until then.
    std::optional<int> resume_character;
    double resume_spent_seconds = 0;
    int ends_begun = 0;
};
