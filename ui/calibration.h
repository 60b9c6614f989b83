#pragma once

#include "base/polling_wait.h"
#include "ui/system_message.h"

#include <QThread>

#include <atomic>
#include <chrono>

// One calibration run on its own thread: phase 2, the wait for the arm's
// answer, the result in an owner-less message box, then phase 3.
class Calibration : public QThread {
    Q_OBJECT
public:
    // The arm answers within 5 s: ten looks 0.5 s apart, then a last 0.5 s.
    static constexpr std::chrono::milliseconds answer_period{500};
    static constexpr int answer_looks = 10;

    explicit Calibration(QObject* parent = nullptr);
    // Cancels a run still going and waits until it has ended.
    ~Calibration() override;

    // The receiver's stop request: the wait for the answer ends when the link is lost.
    // Set before start().
    void set_link_lost(const std::atomic<bool>* flag) { link_lost = flag; }
    // Asks the run to end soon: the wait and an open result box end; phase 3 still goes out.
    void request_cancel();
    // Cancels the run and waits until it has ended.
    void stop_and_wait();

protected:
    void run() override;

private:
    std::atomic<bool> cancel_flag{false};
    WaitWakeup wakeup; // rung by the calibration reply and by a cancellation
    const std::atomic<bool>* link_lost = nullptr;
    SystemMessageBox result_box;
};
