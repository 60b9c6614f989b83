#include "ui/refusal_look.h"

#include <QEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

const QString not_connected = QStringLiteral("请先连接机械臂");
const QString task_under_way = QStringLiteral("正在执行任务中");
const QString calibrating_now = QStringLiteral("正在校准中");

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
        return {}; // the question whether to go on from where the line stopped
    default:
        break;
    }
    // A line from its start.
    return s.calibrating ? calibrating_now : QString();
}

} // namespace

QString press_refusal(RefusableControl control, const ControlsState& s) {
    switch (control) {
    case RefusableControl::couplet:
        return s.task_in_progress ? task_under_way : QString();
    case RefusableControl::connect:
        return s.connected && s.task_in_progress ? QStringLiteral("执行任务中稍后再试") : QString();
    case RefusableControl::start:
        return start_refusal(s);
    case RefusableControl::end:
        if (!s.link_up)
            return not_connected;
        return s.calibrating ? calibrating_now : QString();
    case RefusableControl::calibrate:
        if (s.calibrating)
            return calibrating_now;
        if (!s.port_open)
            return not_connected;
        return s.task_in_progress ? task_under_way : QString();
    case RefusableControl::pen_lift:
        return s.link_up ? QString() : QStringLiteral("请连接机械臂");
    case RefusableControl::jog:
        if (!s.link_up)
            return not_connected;
        if (s.task_in_progress)
            return task_under_way;
        return s.calibrating ? calibrating_now : QString();
    }
    return {};
}

RefusalLook::RefusalLook(std::function<ControlsState()> read_state, QWidget* window)
    : QObject(window), read_state(std::move(read_state)), window(window) {
    window->installEventFilter(this);
}

void RefusalLook::add(RefusableControl control, QAbstractButton* button) {
    controls.push_back({control, button, button->toolTip()});
    schedule();
}

void RefusalLook::schedule() {
    if (scheduled)
        return;
    scheduled = true;
    QMetaObject::invokeMethod(this, &RefusalLook::apply, Qt::QueuedConnection);
}

void RefusalLook::apply() {
    scheduled = false;
    if (!window->isVisible())
        return;
    const ControlsState state = read_state();
    for (const Control& c : controls) {
        if (!c.button)
            continue;
        const QString reason = press_refusal(c.kind, state);
        c.button->setToolTip(reason.isEmpty() ? c.own_tool_tip : reason);
        const bool refused = !reason.isEmpty();
        if (c.button->property(refused_property).toBool() == refused)
            continue;
        c.button->setProperty(refused_property, refused);
        // A style sheet reads dynamic properties only as the widget is polished.
        c.button->style()->unpolish(c.button);
        c.button->style()->polish(c.button);
        c.button->update();
    }
}

bool RefusalLook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Show)
        apply();
    return QObject::eventFilter(watched, event);
}
