// The firmware update menu action: the checks before the update, the version
// comparison and the modal update dialog.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/serial_port.h"
#include "ui/firmware_check.h"
#include "ui/firmware_dialog.h"

void MainWindow::check_firmware() {
    run_guarded([&] {
        ArmState& state = arm_state();
        const std::shared_ptr<SerialPort> port = state.sers();
        if (!port) {
            show_hint(QStringLiteral("请先打开串口连接"));
            return;
        }
        if (job_progress.task_in_progress()) {
            show_hint(QStringLiteral("正在执行任务中"));
            return;
        }
        if (!port->is_open()) {
            show_hint(QStringLiteral("请先打开串口连接"));
            return;
        }
        const std::optional<firmware::ArmInfo> info =
            firmware::get_arm_info(load_settings().host_ip, software_update.version_service_port);
        if (!info || info->result != firmware::ArmInfo::update)
            return;
        firmware::WorkerSetup setup;
        setup.link_lost = &datareceivethread->stop_request();
        firmware::download dialog(port, info->order, setup, this);
        dialog.exec();
    });
}
