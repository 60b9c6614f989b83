#include "link/tx_packet.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/frame_codec.h"
#include "link/link_notices.h"

QString tx_result_text(TxResult result) {
    switch (result) {
    case TxResult::sent:
        return QStringLiteral("指令发送成功");
    case TxResult::send_failed:
        return QStringLiteral("发送指令失败");
    case TxResult::packet_error:
        return QStringLiteral("指令包错误");
    case TxResult::no_port:
    case TxResult::held_back:
        break;
    }
    return QString();
}

namespace {
thread_local SendGate* current_gate = nullptr;
} // namespace

SendGate::SendGate(const std::atomic<bool>* stop) : stop(stop), previous(current_gate) {
    current_gate = this;
}

SendGate::~SendGate() {
    current_gate = previous;
}

QMutex& serial_write_lock() {
    static QMutex lock;
    return lock;
}

void close_shared_port() {
    if (const auto port = arm_state().sers()) {
        QMutexLocker lock(&serial_write_lock());
        port->close();
    }
}

void count_unframed_command() {
    if (current_gate)
        ++current_gate->failed;
}

TxResult TxPacket(const std::vector<int>& packet) {
    const std::shared_ptr<SerialPort> port = arm_state().sers();
    if (!port)
        return TxResult::no_port;
    SendGate* gate = current_gate;
    const auto failed = [gate](TxResult result) {
        if (gate)
            ++gate->failed;
        return result;
    };
    const BuiltFrame frame = build_frame(packet);
    if (frame.error == FrameError::too_long)
        return failed(TxResult::packet_error);
    if (frame.error == FrameError::value_out_of_range) {
        report_link_notice(LinkNotice::packet_value_out_of_range);
        log_info(QStringLiteral("packet value outside 0-255; the port is closed"));
        close_shared_port();
        return failed(TxResult::send_failed);
    }
    QMutexLocker lock(&serial_write_lock());
    if (gate && ((gate->stop && gate->stop->load()) || arm_state().motion_halt.load()))
        return TxResult::held_back;
    try {
        port->write_all(frame.bytes, send_bound_ms);
    } catch (const SerialPortError& e) {
        log_info(QString::fromStdString(e.what()));
        port->close();
        return failed(TxResult::send_failed);
    }
    return TxResult::sent;
}
