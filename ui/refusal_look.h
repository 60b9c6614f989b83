#pragma once

// Controls that a press would refuse look it: greyed, with the reason as their
// tooltip, yet still enabled, so that a press answers with its message as
// before. Which controls and why is press_refusal's answer, the handlers' own.

#include "ui/press_refusal.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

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
