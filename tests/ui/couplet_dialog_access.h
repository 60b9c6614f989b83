#pragma once

// What the tests of "自定义对联…" share: the dialog the menu opened, and a line as
// the code points ArmState keeps for the chosen couplet.
#include "ui/couplet_dialog.h"

#include <QApplication>
#include <QString>

#include <vector>

// The couplet dialog on screen, or null.
inline CoupletDialog* open_couplet_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CoupletDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

inline std::vector<int> code_points(const QString& text) {
    std::vector<int> out;
    for (uint c : text.toUcs4())
        out.push_back(static_cast<int>(c));
    return out;
}
