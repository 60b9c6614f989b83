#pragma once

#include <QString>

class QApplication;

// The controller's part of the software update demo: the start-up check
// (its message is shown and saved), then "软件更新" from the menu, which
// either hands over to the updater in `programs` and quits, or says that
// there is nothing to install.
int software_update_session(QApplication& app, const QString& shots, const QString& programs);
