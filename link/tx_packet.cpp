#include "link/tx_packet.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "link/arm_state.h"
#include "link/frame_codec.h"

QString tx_result_text(TxResult result) {
    switch (result) {
    case TxResult::sent:
        return QStringLiteral("指令发送成功");
    case TxResult::send_failed:
        return QStringLiteral("发送指令失败");
    case TxResult::packet_error:
        return QStringLiteral("指令包错误");
    case TxResult::no_port:
        break;
    }
    return QString();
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

TxResult TxPacket(const std::vector<int>& packet) {
    const std::shared_ptr<SerialPort> port = arm_state().sers();
    if (!port)
        return TxResult::no_port;
    const BuiltFrame frame = build_frame(packet);
    if (frame.error == FrameError::too_long)
        return TxResult::packet_error;
    if (frame.error == FrameError::value_out_of_range) {
        // Shown without the write lock held: other senders go on meanwhile.
        show_hint(QStringLiteral("参数范围在0-255"));
        log_info(QStringLiteral("packet value outside 0-255; the port is closed"));
        close_shared_port();
        return TxResult::send_failed;
    }
    QMutexLocker lock(&serial_write_lock());
    try {
        port->write_all(frame.bytes, send_bound_ms);
    } catch (const SerialPortError& e) {
        log_info(QString::fromStdString(e.what()));
        port->close();
        return TxResult::send_failed;
    }
    return TxResult::sent;
}
