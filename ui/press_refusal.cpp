#include "ui/press_refusal.h"

#include "base/operator_messages.h"
#include "link/arm_state.h"
#include "link/serial_port.h"
#include "ui/window_activity.h"

namespace {

const QString not_connected = QStringLiteral("请先连接机械臂");
const QString calibrating_now = QStringLiteral("正在校准中");

bool busy(const ControlsState& s) {
    // A start under way (its wait for the arm at zero) is writing too.
    return s.task_in_progress || s.job_control_busy;
}

// Start, pause and resume: the link, the couplet, then by the phase.
QString start_refusal(const ControlsState& s) {
    if (!s.link_up)
        return not_connected;
    if (!s.couplet_chosen)
        return QStringLiteral("请先选择对联");
    switch (s.phase) {
    case JobPhase::writing:
    case JobPhase::pausing:
    case JobPhase::paused:
        return {}; // pause or resume: taken at any moment
    case JobPhase::starting:
    case JobPhase::ending:
        return {}; // the button waits, disabled, for the start or end to be through
    case JobPhase::stalled:
        if (!s.continuing)
            return {}; // the question whether to go on from where the line stopped
        break;
    default:
        break;
    }
    // A line from its start, or on from a stall: a limp arm must not write.
    return s.calibrating ? calibrating_now : QString();
}

} // namespace

ControlsState controls_state(const WindowActivity& activity, const JobState& job) {
    const ArmState& arm = arm_state();
    const std::shared_ptr<SerialPort> port = arm.sers();
    ControlsState now;
    now.connected = activity.connected;
    now.link_up = arm.ping_flag;
    now.port_open = port && port->is_open();
    now.phase = job.phase();
    now.task_in_progress = job.task_in_progress();
    now.job_control_busy = activity.job_control_busy;
    now.couplet_chosen = !arm.chose_couplet().empty();
    now.calibrating = activity.calibrating();
    return now;
}

QString task_under_way_text() {
    return QStringLiteral("正在执行任务中");
}

QString press_refusal(RefusableControl control, const ControlsState& s) {
    switch (control) {
    case RefusableControl::couplet:
        return s.task_in_progress ? task_under_way_text() : QString();
    case RefusableControl::connect:
        return s.connected && s.task_in_progress ? QStringLiteral("执行任务中稍后再试") : QString();
    case RefusableControl::start:
        return start_refusal(s);
    case RefusableControl::end:
        if (!s.link_up)
            return not_connected;
        // End's return to zero would move the arm in the middle of its calibration.
        return s.calibrating ? calibrating_now : QString();
    case RefusableControl::calibrate:
        // A run still waiting (its result box may be open) is never replaced.
        if (s.calibrating)
            return calibrating_now;
        if (!s.port_open)
            return not_connected;
        return busy(s) ? task_under_way_text() : QString();
    case RefusableControl::pen_lift:
        return s.link_up ? QString() : QStringLiteral("请连接机械臂");
    case RefusableControl::jog:
        if (!s.link_up)
            return not_connected;
        if (busy(s))
            return task_under_way_text();
        return s.calibrating ? calibrating_now : QString();
    }
    return {};
}

bool refuse_press(RefusableControl control, const ControlsState& state) {
    const QString refusal = press_refusal(control, state);
    if (refusal.isEmpty())
        return false;
    show_hint(refusal);
    return true;
}
