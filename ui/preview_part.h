#pragma once

#include "planning/ink_figures.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class GlyphTexts;
class JobSettings;
class JobState;
class QAction;
class QFrame;
class QLineEdit;
class QMenu;
class WriteWord;
class WritingView;
enum class JobLine;
struct WindowActivity;

// The picture frame: the line that comes next or is being written, following
// the writing job; and going on with a line that stalled (lost link or a
// failed step) from the character where it stopped, by "从中断处继续".
class PreviewPart : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QFrame* picture_frame = nullptr;     // holds the view of the line
        QMenu* couplet_menu = nullptr;       // gets "从中断处继续"
        QLineEdit* pen_lift_field = nullptr; // the lift the view draws
    };
    // The line is drawn with the brush of `texts`, the job's copies of the
    // fields and the ink figures in use (`ink`, kept current by their owner).
    PreviewPart(const Widgets& widgets, const JobState& job, const WindowActivity& activity,
                std::shared_ptr<GlyphTexts> texts, std::shared_ptr<const JobSettings> settings,
                const std::optional<InkFigures>& ink, QObject* parent = nullptr);

    WritingView* writing_view_widget() const { return writing_view; }
    QAction* continue_action() const { return action_continue; }

public slots:
    // Draws the line that comes next of the couplet chosen.
    void show_next_line();
    // A couplet was chosen, its upper line `upper_length` glyphs long.
    void couplet_chosen(int upper_length);
    // A job starts: the view follows its signals, with the line's earlier working time.
    void follow_job(WriteWord* job, double earlier_seconds);
    void set_paused(bool paused);
    // The running line stalled at `character`: kept for continuing from it.
    void line_stalled(int character);
    // The line was written whole; the next one is shown.
    void line_done();
    // End number `end` begins at `character`, the line written up to it when
    // `mid_line`: a line ended mid-way, or stalled, is kept for continuing.
    void end_begun(int end, int character, bool mid_line);
    // That end is through: the next line shown, the line kept at its start offered to go on.
    void end_done(int end);
    void forget_stall();
    // A line broken off before the program ended, to go on at `character`.
    void offer_stall_point(JobLine line, int character, double table_position, const QString& text);
    // Once connected: the stalled line's question.
    void offer_continue_after_stall();
    // Goes on with a stalled line from the character where it stopped, after confirmation.
    void continue_after_stall();

signals:
    // The operator agreed to go on at `character`, the line's time until it
    // stopped `spent_seconds`.
    void continue_from(int character, double spent_seconds);

private:
    struct StallPoint {
        int character = 0;         // the first character not written whole
        double table_position = 0; // where it lies on the sliding table
        QString line_name;
        QString text;
        double spent_seconds = 0; // the line's working time until it stopped
    };
    // Where the line shown stands at `character`, for continuing from it.
    StallPoint stall_point_at(int character) const;

    const JobState& job;
    const WindowActivity& activity;
    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<const JobSettings> settings_copy;
    const std::optional<InkFigures>& ink_figures;
    QLineEdit* pen_lift_field;
    int upper_length;
    WritingView* writing_view = nullptr;
    QAction* action_continue = nullptr;
    std::optional<StallPoint> stall;
    // By end number: the line each end under way keeps for continuing.
    std::map<int, StallPoint> kept_at_end;
};
