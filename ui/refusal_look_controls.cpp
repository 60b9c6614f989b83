// The refused look of the main window's controls: which, and when to read
// their state again (every change of the job's state, connect and disconnect,
// a lost link, a calibration's start and end).
#include "ui/main_window.h"

#include "link/data_receive.h"
#include "ui/calibration.h"
#include "ui/jog_panel.h"
#include "ui/refusal_look.h"

#include <QPushButton>

void MainWindow::wire_refusal_look() {
    auto* look = new RefusalLook([this] { return controls_state(activity, job_progress); }, this);
    for (int i = 0; i < couplet_count; ++i)
        look->add(RefusableControl::couplet, ui.couplet_button(i));
    look->add(RefusableControl::connect, ui.pushButton_16);
    look->add(RefusableControl::start, ui.pushButton_17);
    look->add(RefusableControl::end, ui.pushButton_19);
    look->add(RefusableControl::calibrate, ui.pushButton_21);
    look->add(RefusableControl::pen_lift, ui.pushButton_18);
    for (int axis = 0; axis < 3; ++axis)
        for (const int sign : {+1, -1})
            look->add(RefusableControl::jog, teach_part->jog_controls()->button(axis, sign));

    job_progress.set_on_change([look] { look->schedule(); });
    connect(ui.pushButton_16, &QPushButton::clicked, look, &RefusalLook::schedule);
    connect(datareceivethread, &DataReceive::error_sig, look, &RefusalLook::schedule,
            Qt::QueuedConnection);
    // A calibration run is watched from its start to its end.
    connect(ui.pushButton_21, &QPushButton::clicked, look, [this, look] {
        if (Calibration* run = calibration_part->worker())
            connect(run, &QThread::finished, look, &RefusalLook::schedule, Qt::UniqueConnection);
        look->schedule();
    });
}
