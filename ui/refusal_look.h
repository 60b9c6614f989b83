#pragma once

// Controls that a press would refuse look it: greyed, with the reason as their
// tooltip, yet still enabled, so that a press answers with its message as
// before. Which controls and why follows from what the press handlers test:
// the connection, the job's phase, a calibration under way.

#include "job/job_state.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// What the press handlers look at before they act.
struct ControlsState {
    bool connected = false; // the window holds a connection: its connect button disconnects
    bool link_up = false;   // the arm took the link command (ping_flag)
    bool port_open = false; // the shared port is open
    JobPhase phase = JobPhase::no_couplet;
    bool task_in_progress = false; // JobState::task_in_progress
    bool couplet_chosen = false;
    bool calibrating = false; // a calibration run is going
};

enum class RefusableControl {
    couplet,   // each couplet button
    connect,   // "连接" / "断开连接"
    start,     // "开始" / "暂停"
    end,       // "结束"
    calibrate, // "校准"
    pen_lift,  // "设置抬笔高度"
    jog,       // each jog button
};

// The message a press of `control` answers with in `state`, as its handler
// shows it; empty when the press is taken. Refusals that depend on what the
// fields hold (numbers, depths) are the press's own and not foreseen here.
QString press_refusal(RefusableControl control, const ControlsState& state);

// The dynamic property that a refused control carries, for the style sheets.
inline constexpr const char* refused_property = "refused";

// Keeps the look of the controls added to it current: apply() reads the state
// and greys each refused control with its reason, or gives it back its own
// look and tooltip. Only a shown window is kept current; it is brought up to
// date as it is shown.
class RefusalLook : public QObject {
    Q_OBJECT
public:
    RefusalLook(std::function<ControlsState()> read_state, QWidget* window);

    // A control of this kind; its tooltip now is its own, shown when not refused.
    void add(RefusableControl control, QAbstractButton* button);

public slots:
    // Brings the look up to date once the handler under way is through, so it
    // sees all that the handler changed; several asks make one update.
    void schedule();
    // Brings the look up to date now.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        RefusableControl kind;
        QPointer<QAbstractButton> button;
        QString own_tool_tip;
    };
    std::function<ControlsState()> read_state;
    QWidget* window;
    std::vector<Control> controls;
    bool scheduled = false;
};
