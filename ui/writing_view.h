#pragma once

// What the picture frame shows while a couplet is chosen and written: the line
// on paper as the arm has confirmed it, and under it the progress (character
// k of n, strokes done, time spent and time left, "已暂停" while paused).
// Fed by job control and the writing job's signals; it never talks to the arm.

#include "planning/line_estimate.h"
#include "preview/line_picture.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class LinePreview;

// One line as it is to be written.
struct LineToWrite {
    QString name;           // "上联" or "下联"
    QStringList characters; // the line's characters, in writing order
    std::vector<QString> stroke_texts;
    QString down_height;
    double spacing = 150;
    // A set's characters: each one's own table position; empty: spacing x index.
    std::vector<double> table_positions;
    CycleGeometry geometry;
    // The controller's brush, as the glyphs' depths were made with it.
    BrushCurve brush = BrushCurve::default_curve();
    // The brush's ink; none: a dip before every character.
    std::optional<InkFigures> ink_figures;
};

// A clock of the arm's working time: it stands still while the arm is paused.
class WorkingClock {
public:
    void start();
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    double seconds() const;

private:
    QElapsedTimer wall;
    qint64 paused_ms = 0;
    qint64 paused_at = 0;
    bool paused_ = false;
};

class WritingView : public QWidget {
    Q_OBJECT
public:
    explicit WritingView(QWidget* parent = nullptr);
    ~WritingView() override;

    // Shows the line that comes next (nothing written); the time of the line
    // written last stays shown until the next start.
    void show_line(LineToWrite line);
    // The shown line starts, from this character (after a stall, a later one);
    // `earlier_seconds` is the working time the line took before it stopped.
    void line_started(int first_character, double earlier_seconds = 0);
    void step_begun(int index, int step);
    void paths_confirmed(int index, int confirmed);
    // The stroke text of the character about to be written, as sent.
    void stroke_text_sent(const QString& text);
    void set_paused(bool paused);
    // The line has been written; its time is kept for the text.
    void line_finished();
    // The line stopped at this character (lost link or a failed step).
    void line_stalled(int index);
    // The arm's pace that lines are first estimated at (NominalPace::pace);
    // each line that ends or stalls after a whole character moves it toward
    // its own and reports it through arm_pace_learned.
    void set_arm_pace(double pace) { arm_pace_ = pace; }
    double arm_pace() const { return arm_pace_; }

    // The seconds left as estimated now; none while no line runs.
    std::optional<double> remaining_seconds() const;
    // Seconds of working time on the line: since the start, and before it the
    // time of the part written before a stall; it stands still once stalled.
    double spent_seconds() const;
    bool running() const { return running_; }
    int current_character() const { return character; }
    WriteStep current_step() const { return step; }
    int confirmed_paths() const { return confirmed; }
    QString progress_text() const;
    const LineToWrite& line() const { return line_; }
    // When the shown line dips.
    const DipPlan& dip_plan() const { return plan; }
    LinePreview* preview() const { return preview_; }

signals:
    void arm_pace_learned(double pace);

private:
    // What the line estimate starts from.
    NominalPace nominal() const;
    void learn_pace();
    void refresh_text();
    QString character_label(int index) const;
    int strokes_of(int index) const;

    LineToWrite line_;
    // The line's ink as planned: each stroke as dark as the plan expects it.
    void plan_ink();

    LineInk ink;
    DipPlan plan;
    std::unique_ptr<LineEstimate> estimate;
    double arm_pace_ = 1;
    WorkingClock clock;
    QTimer tick;
    LinePreview* preview_ = nullptr;
    QLabel* label = nullptr;
    bool running_ = false;
    bool finished_ = false; // the line shown has been written whole and not started since
    int character = 0;
    int confirmed = 0;
    WriteStep step = WriteStep::dip;
    std::optional<int> stalled_at;
    double earlier_seconds_ = 0;          // the line's time before it was continued
    std::optional<double> stalled_spent_; // the line's time when it stalled
    QString last_line_summary;
};
