// The firmware update menu action: the checks before the update, the version
// comparison and the modal update dialog.
#include "ui/firmware_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "job/job_state.h"
#include "link/arm_state.h"
#include "link/serial_port.h"
#include "ui/firmware_check.h"
#include "ui/firmware_dialog.h"
#include "ui/press_refusal.h"
#include "ui/update_part.h"

#include <QAction>

FirmwarePart::FirmwarePart(QAction* firmware_update_action, const SoftwareUpdateSetup& setup,
                           const JobState& job, const std::atomic<bool>& link_lost,
                           QWidget* dialog_parent)
    : setup(setup), job(job), link_lost(link_lost), dialog_parent(dialog_parent) {
    connect(firmware_update_action, &QAction::triggered, this, &FirmwarePart::check_firmware);
}

void FirmwarePart::check_firmware() {
    run_guarded([&] {
        ArmState& state = arm_state();
        const std::shared_ptr<SerialPort> port = state.sers();
        if (!port) {
            show_hint(QStringLiteral("请先打开串口连接"));
            return;
        }
        if (job.task_in_progress()) {
            show_hint(task_under_way_text());
            return;
        }
        if (!port->is_open()) {
            show_hint(QStringLiteral("请先打开串口连接"));
            return;
        }
        const std::optional<firmware::ArmInfo> info =
            firmware::get_arm_info(load_settings().host_ip, setup.version_service_port);
        if (!info || info->result != firmware::ArmInfo::update)
            return;
        firmware::WorkerSetup worker_setup;
        worker_setup.link_lost = &link_lost;
        firmware::download dialog(port, info->order, worker_setup, dialog_parent);
        dialog.exec();
    });
}
