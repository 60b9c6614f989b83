#pragma once

#include <QPointer>
#include <QThread>

// What the window's parts are busy with, shared on the GUI thread: each part
// keeps its own entry current, and the others refuse a press while it is set.
struct WindowActivity {
    // The connection part: the port is open and its button disconnects.
    bool connected = false;
    // The job part: inside a start or an end; presses meanwhile wait.
    bool job_control_busy = false;
    // The calibration part: the run started last.
    QPointer<QThread> calibration;

    // A calibration run is going: from its start until its closing phase has gone out.
    bool calibrating() const { return calibration && calibration->isRunning(); }
};
