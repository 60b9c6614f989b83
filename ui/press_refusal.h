#pragma once

// Whether a press of one of the window's controls is refused, and with which
// message: one answer for the handler that refuses the press and for the look
// that greys the control beforehand, so that the two cannot drift apart.

#include "job/job_state.h"

#include <QString>

struct WindowActivity;

// What the press handlers look at before they act.
struct ControlsState {
    bool connected = false; // the window holds a connection: its connect button disconnects
    bool link_up = false;   // the arm took the link command (ping_flag)
    bool port_open = false; // the shared port is open
    JobPhase phase = JobPhase::no_couplet;
    bool task_in_progress = false; // JobState::task_in_progress
    bool job_control_busy = false; // inside a start or an end
    bool couplet_chosen = false;
    bool calibrating = false; // a calibration run is going
    // The operator agreed to go on from where a stalled line stopped.
    bool continuing = false;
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

// The window's state as the handlers see it now.
ControlsState controls_state(const WindowActivity& activity, const JobState& job);

// The message a press of `control` answers with in `state`; empty when the
// press is taken. Refusals that depend on what the fields hold (numbers,
// depths) are the press's own and not foreseen here.
QString press_refusal(RefusableControl control, const ControlsState& state);

// For a handler: shows the refusal of its press, if any; true when refused.
bool refuse_press(RefusableControl control, const ControlsState& state);

// The message when a task is under way, for refusals this table cannot foresee.
QString task_under_way_text();
