// The connection controls of the main window: port listing, connect and
// disconnect, the link command, the lost link and quitting.
#include "ui/main_window.h"
#include "ui/operator_texts.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/serial_port.h"
#include "link/tx_packet.h"
#include "ui/serial_ports.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>

using namespace std::chrono_literals;

void MainWindow::refresh() {
    timer2.stop();
    run_guarded([&] {
        const QStringList ports = sorted_port_names(list_ports());
        if (ports.isEmpty()) {
            show_hint(QStringLiteral("没有可用串口"));
            return;
        }
        comboBox->clear();
        comboBox->addItems(ports);
        show_whole_port_names(comboBox);
        comboBox->setCurrentIndex(0);
    });
}

void MainWindow::connect_port() {
    run_guarded([&] {
        if (btn)
            open_connection();
        else
            close_connection();
    });
}

void MainWindow::open_connection() {
    std::shared_ptr<SerialPort> port;
    try {
        port = open_serial_port(comboBox->currentText());
    } catch (const SerialPortError& e) {
        log_info(QString::fromStdString(e.what()));
        show_hint(QStringLiteral("打开串口失败"));
        return;
    }
    // A receiver that stopped on a lost link may still be leaving its loop.
    stop_receiver();
    ArmState& state = arm_state();
    state.set_sers(port);
    state.yuejie_flag = false;
    // Only a link command that goes out on this port raises the flag again.
    state.ping_flag = false;
    datareceivethread->start_receiving();
    comboBox->setEnabled(false);
    ping(LinkState::connect);
    get_version();
    pushButton_16->setText(QStringLiteral("断开连接"));
    btn = false;
    log_info(QStringLiteral("connected to %1").arg(comboBox->currentText()));
    offer_continue_after_stall();
}

void MainWindow::close_connection() {
    if (job_progress.task_in_progress()) {
        show_hint(QStringLiteral("执行任务中稍后再试"));
        return;
    }
    // A job that has just finished its line is let end before the port closes.
    stop_writing();
    // The receiver stops first: the finish signal closes the port when the link
    // is down, and the receiver must not take that for a lost link.
    stop_receiver();
    set_control_signal(ControlSignal::finish);
    ping(LinkState::disconnect);
    close_shared_port();
    datareceivethread->clear_buffer();
    comboBox->setEnabled(true);
    pushButton_16->setText(QStringLiteral("连接"));
    btn = true;
    log_info(QStringLiteral("disconnected"));
}

void MainWindow::stop_receiver() {
    emit stop_thread();
    poll_until([&] { return !datareceivethread->isRunning(); }, 5ms);
}

void MainWindow::ping(LinkState state) {
    run_guarded([&] {
        if (TxPacket(link_command_packet(state)) == TxResult::sent)
            arm_state().ping_flag = state == LinkState::connect;
        else
            show_hint(QStringLiteral("连接机械臂失败"));
    });
}

void MainWindow::get_version() {
    run_guarded([] { TxPacket(version_query_packet()); });
}

void MainWindow::link_lost(int loss) {
    log_info(QStringLiteral("the link is lost (%1)").arg(loss));
    // The receiver ends right after telling; its buffer is touched only once it has.
    datareceivethread->wait();
    error_action();
    show_hint(link_loss_text(loss));
}

void MainWindow::error_action() {
    run_guarded([&] {
        datareceivethread->clear_buffer();
        comboBox->setEnabled(true);
        pushButton_16->setText(QStringLiteral("连接"));
        btn = true;
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool quit = false;
    run_guarded([&] {
        ArmState& state = arm_state();
        quit = ask_question(job_progress.task_in_progress()
                                ? QStringLiteral("正在写字，退出将结束任务，确定退出吗?")
                                : QStringLiteral("确定退出软件吗?"));
        if (!quit)
            return;
        // No job may outlive the port it writes to.
        end_writing_for_good();
        // A calibration run ends first, so its closing phase still reaches the arm.
        stop_calibration();
        const auto port = state.sers();
        if (port && port->is_open()) {
            // As on disconnect: a command that fails closes the port, which a
            // running receiver would report as a lost link.
            stop_receiver();
            // Queued paths must not run on after the program: the task ends as on end.
            if (state.ping_flag)
                end_task_on_quit();
            ping(LinkState::disconnect);
            close_shared_port();
        }
    });
    if (quit)
        event->accept();
    else
        event->ignore();
}
