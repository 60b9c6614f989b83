#pragma once

// What the tests of "自定义对联…" share: the dialog opened from the menu, filled in
// and pressed, and a line as the code points ArmState keeps for the chosen couplet.
#include "ui/couplet_dialog.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

// Opens the dialog from the menu, lets `fill` fill it in and presses "确定"; a dialog
// left open is then cancelled. True when "确定" left it open (a refusal).
inline bool press_couplet_dialog(MainWindow& window,
                                 const std::function<void(CoupletDialog&)>& fill) {
    bool stayed_open = false;
    QTimer::singleShot(0, [&] {
        CoupletDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CoupletDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        fill(*dialog);
        dialog->findChild<QPushButton*>("pushButton")->click();
        stayed_open = dialog->isVisible();
        if (stayed_open)
            dialog->findChild<QPushButton*>("pushButton_3")->click();
    });
    window.couplets().typing_action()->trigger();
    return stayed_open;
}

inline std::vector<int> code_points(const QString& text) {
    std::vector<int> out;
    for (uint c : text.toUcs4())
        out.push_back(static_cast<int>(c));
    return out;
}
