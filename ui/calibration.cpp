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
        // Both are set before phase 2 goes out, the state first, so that only an
        // answer to this run can end the wait.
        state.calibration_state = -1;
        state.calibration_ctr = 2;
        send_calibration_phase(2);
        WaitStops stops;
        stops.cancelled = &cancel_flag;
        stops.link_lost = link_lost;
        stops.max_checks = answer_looks;
        poll_until([&] { return state.calibration_state != -1; }, answer_period, stops);
        const int result = state.calibration_state;
        if (!cancel_flag) {
            if (result == 0)
                result_box.show(QStringLiteral("校准成功，请上刚度"), QStringLiteral("提醒"));
            else if (result != -1)
                result_box.show(QStringLiteral("校准失败"), QStringLiteral("提醒"));
        }
        send_calibration_phase(3);
    });
}
