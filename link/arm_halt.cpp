#include "link/arm_halt.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/frame_codec.h"
#include "link/link_commands.h"
#include "link/protocol_codes.h"
#include "link/tx_packet.h"

void halt_arm(ArmState& state) {
    const std::shared_ptr<SerialPort> port = state.sers();
    const BuiltFrame frame = build_frame({3, function_id::control_signal, control_byte::write,
                                          static_cast<int>(ControlSignal::stop)});
    {
        QMutexLocker lock(&serial_write_lock());
        state.motion_halt = true;
        if (port && port->is_open()) {
            try {
                port->write_all(frame.bytes, send_bound_ms);
            } catch (const SerialPortError& e) {
                log_info(QString::fromStdString(e.what()));
                port->close();
            }
        }
    }
    state.wake_waits();
}
