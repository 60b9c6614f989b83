#pragma once

#include <QObject>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class JobSettings;
class JobState;
class JogPanel;
class JogReadout;
class QLineEdit;
class QPushButton;
class QWidget;
struct WindowActivity;

// What the operator taught, which the start checks read as well.
struct TaughtValues {
    // The down height last taught without a question, or confirmed at a start:
    // one more than the drop limit below it is asked about.
    double down_height = 0;
    // The ink-stone field edited since it was last taught.
    bool ink_stone_typed = false;
};

// The teach and setting controls: the down height and the ink stone taught
// from the arm's latest report, the pen-lift height sent to the arm, the copies
// of the fields that the writing job reads, and the jog controls that move the
// arm there by a chosen step, with the arm's reported position beside them.
class TeachPart : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QPushButton* down_height_button = nullptr; // "设置下降高度"
        QLineEdit* down_height_field = nullptr;
        QPushButton* pen_lift_button = nullptr; // "设置抬笔高度"
        QLineEdit* pen_lift_field = nullptr;
        QPushButton* ink_stone_button = nullptr; // "设置砚台位置"
        QLineEdit* ink_stone_field = nullptr;
        QLineEdit* spacing_field = nullptr;
        QWidget* jog_area = nullptr; // where the jog controls are placed
    };
    // `settings` are the job's copies of the fields; a jog's motion ends when
    // `link_lost` is raised.
    TeachPart(const Widgets& widgets, std::shared_ptr<JobSettings> settings, const JobState& job,
              const WindowActivity& activity, const std::atomic<bool>& link_lost,
              QObject* parent = nullptr);

    const TaughtValues& taught() const { return values; }
    // The jog controls below the picture, and the arm's position beside them.
    JogPanel* jog_controls() const { return jog_panel; }
    JogReadout* arm_readout() const { return jog_readout; }
    // Fills the job's copies of the setting fields and keeps them current; the
    // down height in the field counts as taught.
    void keep_job_settings_current();

public slots:
    void set_down_height();
    void set_pen_height();
    void set_lnkstone_position();
    // Shows the taught ink stone in its field, the field's start in view.
    void show_ink_stone(const QStringList& xyz);
    // A down height confirmed at a start: later starts take it as taught.
    void take_down_height(double height);
    // Moves the arm by the jog step along `axis` (0 x, 1 y, 2 z), `sign` +1 or -1.
    void jog_arm(int axis, int sign);

private:
    Widgets ui;
    std::shared_ptr<JobSettings> settings_copy;
    const JobState& job;
    const WindowActivity& activity;
    const std::atomic<bool>& link_lost;
    TaughtValues values;
    JogPanel* jog_panel = nullptr;
    JogReadout* jog_readout = nullptr;
    std::optional<std::array<double, 3>> last_jog_target;
};
