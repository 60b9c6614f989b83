#include "link/firmware_transfer.h"

#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "link/serial_port.h"
#include "link/tx_packet.h"

#include <QFile>
#include <QFileInfo>

namespace fp = firmware_packets;

namespace {

FirmwareTransferResult failed(const QString& log_text, const QString& operator_text) {
    return {false, {log_text, operator_text}};
}

bool port_open() {
    const std::shared_ptr<SerialPort> port = arm_state().sers();
    return port && port->is_open();
}

// Sends one packet of the transfer; a packet that did not go out ends the
// transfer at once, since the arm cannot acknowledge what it never received.
FirmwareTransferResult send_packet(const std::vector<int>& packet, const QString& what) {
    const TxResult result = TxPacket(packet);
    if (result == TxResult::sent)
        return {true, {}};
    const QString log_text =
        QStringLiteral("firmware transfer failed: %1 was not sent (%2)").arg(what, [result] {
            switch (result) {
            case TxResult::no_port:
                return QStringLiteral("no port");
            case TxResult::held_back:
                return QStringLiteral("held back");
            case TxResult::packet_error:
                return QStringLiteral("packet error");
            default:
                return QStringLiteral("the write failed");
            }
        }());
    if (result == TxResult::held_back)
        return failed(log_text, QStringLiteral("固件发送已停止"));
    if (result == TxResult::no_port)
        return failed(log_text, QStringLiteral("与机械臂连接中断，固件发送中断"));
    return failed(log_text, tx_result_text(result) + QStringLiteral("，固件发送中断"));
}

// Waits for the acknowledgement of the packet before; an empty text when it came.
FirmwareTransferResult wait_for_ack(int chunk_number, const FirmwareTransferOptions& options) {
    ArmState& state = arm_state();
    WaitStops stops;
    stops.link_lost = options.link_lost;
    stops.cancelled = options.cancelled;
    stops.deadline = WaitDeadline(options.ack_bound);
    // A failed write closes the port; nothing can be acknowledged after that.
    const WaitEnd end = poll_until([&] { return state.firmware_update_flag || !port_open(); },
                                   firmware_ack_period, stops);
    const QString packet = chunk_number == 1 ? QStringLiteral("the header")
                                             : QStringLiteral("chunk %1").arg(chunk_number - 1);
    if (end == WaitEnd::done && state.firmware_update_flag)
        return {true, {}};
    switch (end) {
    case WaitEnd::timed_out:
        return failed(QStringLiteral("firmware transfer failed: the arm did not acknowledge %1 "
                                     "within %2 ms")
                          .arg(packet)
                          .arg(options.ack_bound.count()),
                      QStringLiteral("机械臂没有应答，固件发送中断"));
    case WaitEnd::cancelled:
        return failed(QStringLiteral("firmware transfer stopped after %1").arg(packet),
                      QStringLiteral("固件发送已停止"));
    default:
        return failed(QStringLiteral("firmware transfer failed: the link to the arm was lost "
                                     "after %1")
                          .arg(packet),
                      QStringLiteral("与机械臂连接中断，固件发送中断"));
    }
}

} // namespace

FirmwareTransferResult send_firmware_image(const QString& image_path,
                                           const QString& version_code_text,
                                           const QString& package_file_name,
                                           const FirmwareTransferOptions& options) {
    QFile image(image_path);
    if (!image.open(QIODevice::ReadOnly)) {
        return failed(QStringLiteral("cannot read the firmware image %1: %2")
                          .arg(image_path, image.errorString()),
                      QStringLiteral("无法读取固件文件"));
    }
    const qint64 size = image.size();
    const fp::HeaderPlan plan = fp::work_out_header(QFileInfo(image_path).fileName(), size,
                                                    version_code_text, package_file_name);
    if (!plan.header) {
        return failed(QStringLiteral("firmware header not sent: %1").arg(plan.refusal.log_text),
                      plan.refusal.operator_text);
    }

    ArmState& state = arm_state();
    if (FirmwareTransferResult sent_header =
            send_packet(fp::header_packet(*plan.header), QStringLiteral("the header"));
        !sent_header.ok)
        return sent_header;
    // The header is not acknowledged: the first chunk goes out at once.
    state.firmware_update_flag = true;

    int chunk_number = 1;
    qint64 sent = 0;
    char buffer[fp::chunk_bytes];
    for (;;) {
        const FirmwareTransferResult acknowledged = wait_for_ack(chunk_number, options);
        if (!acknowledged.ok)
            return acknowledged;
        const qint64 n = image.read(buffer, fp::chunk_bytes);
        if (n < 0) {
            return failed(QStringLiteral("cannot read the firmware image %1: %2")
                              .arg(image_path, image.errorString()),
                          QStringLiteral("无法读取固件文件"));
        }
        if (n == 0)
            break;
        // The header announced `size` bytes; a file that grew since is not sent
        // on, so the chunk number never passes 65535.
        if (sent + n > size) {
            return failed(
                QStringLiteral("the firmware image %1 grew while it was sent").arg(image_path),
                QStringLiteral("固件文件在发送中被改变"));
        }
        state.firmware_update_flag = false;
        if (FirmwareTransferResult sent_chunk =
                send_packet(fp::data_packet(chunk_number, buffer, int(n)),
                            QStringLiteral("chunk %1").arg(chunk_number));
            !sent_chunk.ok)
            return sent_chunk;
        ++chunk_number;
        sent += n;
        if (options.on_progress)
            options.on_progress(fp::transfer_percent(sent, size));
        pause_for(firmware_chunk_pause);
    }
    if (sent != size) {
        return failed(QStringLiteral("the firmware image %1 shrank to %2 of %3 bytes while it "
                                     "was sent")
                          .arg(image_path)
                          .arg(sent)
                          .arg(size),
                      QStringLiteral("固件文件在发送中被改变"));
    }
    if (FirmwareTransferResult sent_end =
            send_packet(fp::end_packet(), QStringLiteral("the end packet"));
        !sent_end.ok)
        return sent_end;
    return send_packet(fp::finish_packet(), QStringLiteral("the finish packet"));
}
