#include "ui/calibration.h"

#include "base/guarded.h"
#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"

Calibration::Calibration(QObject* parent) : QThread(parent) {}

Calibration::~Calibration() {
    stop_and_wait();
}

void Calibration::request_cancel() {
    cancel_flag = true;
    wakeup.wake();
    result_box.close();
}

void Calibration::stop_and_wait() {
    request_cancel();
    // A system box that was only being created at the first request misses it; ask again.
    while (!wait(100))
        request_cancel();
}

void Calibration::run() {
    run_guarded([&] {
        ArmState& state = arm_state();
        // Phase 2 before it goes out: the receiver takes calibration replies
        // only then. The record makes sure that only a reply handled after this
        // point ends the wait.
        state.calibration_state = -1;
        state.calibration_ctr = static_cast<int>(CalibrationPhase::calibrate);
        const WaitRecordScope answer(state, WaitKind::calibration, &wakeup);
        // A phase that did not go out gets no answer: nothing to wait for.
        const bool asked = send_calibration_phase(CalibrationPhase::calibrate).sent();
        WaitStops stops;
        stops.cancelled = &cancel_flag;
        stops.link_lost = link_lost;
        limit_checks(stops, answer_looks, answer_period);
        stops.wakeup = &wakeup;
        const bool answered = asked && poll_until([&] { return answer.arrived(); }, answer_period,
                                                  stops) == WaitEnd::done;
        const int result = answered ? answer.result() : -1;
        if (!cancel_flag) {
            if (result == 0)
                result_box.show(QStringLiteral("校准成功，请上刚度"), QStringLiteral("提醒"));
            else if (result != -1)
                result_box.show(QStringLiteral("校准失败"), QStringLiteral("提醒"));
        }
        // Not sent: logged by the sender; the lost link is told as such.
        static_cast<void>(send_calibration_phase(CalibrationPhase::leave));
    });
}
