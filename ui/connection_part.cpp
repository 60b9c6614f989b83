// The window's connection to the arm: port listing, connect and disconnect,
// the link command, the lost link and quitting.
#include "ui/connection_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "job/job_state.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/link_notices.h"
#include "link/serial_port.h"
#include "link/tx_packet.h"
#include "ui/operator_texts.h"
#include "ui/press_refusal.h"
#include "ui/serial_ports.h"
#include "ui/window_activity.h"

#include <QComboBox>
#include <QPushButton>

using namespace std::chrono_literals;

ConnectionPart::ConnectionPart(const Widgets& widgets, DataReceive& receiver, const JobState& job,
                               WindowActivity& activity, QObject* parent)
    : QObject(parent), list_ports(available_serial_ports), ui(widgets), receiver(receiver),
      job(job), activity(activity) {
    connect(ui.refresh_button, &QPushButton::clicked, this, &ConnectionPart::refresh);
    connect(ui.connect_button, &QPushButton::clicked, this, &ConnectionPart::connect_port);
    connect(&receiver, &DataReceive::error_sig, this, &ConnectionPart::link_lost,
            Qt::QueuedConnection);
    connect(
        &link_notices(), &LinkNotices::notice, this,
        [](int notice) { show_hint(link_notice_text(notice)); }, Qt::QueuedConnection);
    connect(&timer2, &QTimer::timeout, this, &ConnectionPart::refresh);
    timer2.start(1500);
}

void ConnectionPart::refresh() {
    timer2.stop();
    run_guarded([&] {
        const QStringList ports = sorted_port_names(list_ports());
        if (ports.isEmpty()) {
            show_hint(QStringLiteral("没有可用串口"));
            return;
        }
        ui.port_box->clear();
        ui.port_box->addItems(ports);
        show_whole_port_names(ui.port_box);
        ui.port_box->setCurrentIndex(0);
    });
}

void ConnectionPart::connect_port() {
    run_guarded([&] {
        if (!activity.connected)
            open_connection();
        else
            close_connection();
    });
}

void ConnectionPart::open_connection() {
    std::shared_ptr<SerialPort> port;
    try {
        port = open_serial_port(ui.port_box->currentText());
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
    receiver.start_receiving();
    ui.port_box->setEnabled(false);
    ping(LinkState::connect);
    get_version();
    ui.connect_button->setText(QStringLiteral("断开连接"));
    activity.connected = true;
    log_info(QStringLiteral("connected to %1").arg(ui.port_box->currentText()));
    emit connected_to_arm();
}

void ConnectionPart::close_connection() {
    if (refuse_press(RefusableControl::connect, controls_state(activity, job)))
        return;
    // A job that has just finished its line is let end before the port closes.
    emit disconnecting();
    // The receiver stops first: the finish signal closes the port when the link
    // is down, and the receiver must not take that for a lost link.
    stop_receiver();
    set_control_signal(ControlSignal::finish);
    ping(LinkState::disconnect);
    close_shared_port();
    receiver.clear_buffer();
    ui.port_box->setEnabled(true);
    ui.connect_button->setText(QStringLiteral("连接"));
    activity.connected = false;
    log_info(QStringLiteral("disconnected"));
}

void ConnectionPart::stop_receiver() {
    emit stop_thread();
    poll_until([&] { return !receiver.isRunning(); }, 5ms);
}

void ConnectionPart::ping(LinkState state) {
    run_guarded([&] {
        if (TxPacket(link_command_packet(state)) == TxResult::sent)
            arm_state().ping_flag = state == LinkState::connect;
        else
            show_hint(QStringLiteral("连接机械臂失败"));
    });
}

void ConnectionPart::get_version() {
    run_guarded([] { TxPacket(version_query_packet()); });
}

void ConnectionPart::link_lost(int loss) {
    log_info(QStringLiteral("the link is lost (%1)").arg(loss));
    // The receiver ends right after telling; its buffer is touched only once it has.
    receiver.wait();
    error_action();
    show_hint(link_loss_text(loss));
}

void ConnectionPart::error_action() {
    run_guarded([&] {
        receiver.clear_buffer();
        ui.port_box->setEnabled(true);
        ui.connect_button->setText(QStringLiteral("连接"));
        activity.connected = false;
    });
}

void ConnectionPart::release_on_quit() {
    run_guarded([&] {
        ArmState& state = arm_state();
        const auto port = state.sers();
        if (!port || !port->is_open())
            return;
        // As on disconnect: a command that fails closes the port, which a
        // running receiver would report as a lost link.
        stop_receiver();
        // Queued paths must not run on after the program: the task ends as on end.
        if (state.ping_flag)
            emit quitting_with_link();
        ping(LinkState::disconnect);
        close_shared_port();
    });
}
