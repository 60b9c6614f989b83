#pragma once

#include <QPointer>
#include <QThread>

#include <deque>
#include <functional>

// What the window's parts are busy with, shared on the GUI thread: each part
// keeps its own entry current, and the others refuse a press while it is set.
struct WindowActivity {
    // The connection part: the port is open and its button disconnects.
    bool connected = false;
    // The job part: inside a start or an end; presses meanwhile wait, in order.
    bool job_control_busy = false;
    std::deque<std::function<void()>> deferred_presses;
    // The calibration part: the run started last.
    QPointer<QThread> calibration;

    // A calibration run is going: from its start until its closing phase has gone out.
    bool calibrating() const { return calibration && calibration->isRunning(); }
    // A press while a start or end is under way runs after it; true when deferred.
    bool defer_while_busy(std::function<void()> press) {
        if (!job_control_busy)
            return false;
        deferred_presses.push_back(std::move(press));
        return true;
    }
};
