// The calibrate button: the operator's two confirmations on the GUI thread,
// phase 1 or the cancel's phase 3, and the start of the calibration worker.
#include "ui/calibration_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "job/job_state.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "ui/calibration.h"
#include "ui/press_refusal.h"
#include "ui/window_activity.h"

#include <QPushButton>

CalibrationPart::CalibrationPart(QPushButton* calibrate_button, const JobState& job,
                                 WindowActivity& activity, const std::atomic<bool>& link_lost,
                                 QObject* parent)
    : QObject(parent), job(job), activity(activity), link_lost(link_lost) {
    connect(calibrate_button, &QPushButton::clicked, this, &CalibrationPart::calibration);
}

CalibrationPart::~CalibrationPart() {
    stop_calibration();
}

void CalibrationPart::calibration() {
    run_guarded([&] {
        // A run still waiting (its result box may be open: it does not block this
        // window) is never replaced; the operator closes its box first.
        if (refuse_press(RefusableControl::calibrate, controls_state(activity, job)))
            return;
        ArmState& state = arm_state();
        if (!ask_question(QStringLiteral("校准机械臂将失去刚度")))
            return;
        // Before phase 1, so that an answer to the entry is not taken for a result.
        state.calibration_ctr = static_cast<int>(CalibrationPhase::enter);
        // Not sent: logged by the sender, and the lost link told as such.
        if (!send_calibration_phase(CalibrationPhase::enter).sent())
            return;
        if (present_message(MessageKind::calibration, QString()) != 1) {
            static_cast<void>(send_calibration_phase(CalibrationPhase::leave)); // as above
            return;
        }
        delete calibration_th; // the run before has ended
        calibration_th = new Calibration(this);
        calibration_th->set_link_lost(&link_lost);
        activity.calibration = calibration_th;
        calibration_th->start();
    });
}

void CalibrationPart::stop_calibration() {
    if (calibration_th)
        calibration_th->stop_and_wait();
}
