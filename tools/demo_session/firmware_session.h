#pragma once

#include <QString>

class QApplication;

// The controller's part of the firmware update demo: connect to the arm on
// `port`, choose "固件更新" and follow the update dialog through download,
// transfer and completion (or failure), picturing each state and trying to
// close it while the update runs. Returns 0 once the update completed.
// The version service's port comes from the environment, as in the controller.
int firmware_session(QApplication& app, const QString& port, const QString& shots);
