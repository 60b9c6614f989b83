#include "ui/refusal_look.h"

#include <QEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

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
