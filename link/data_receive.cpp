#include "link/data_receive.h"

#include "base/guarded.h"
#include "base/wait_clock.h"
#include "link/arm_halt.h"
#include "link/arm_state.h"
#include "link/inbound_dispatch.h"
#include "link/tx_packet.h"

#include <algorithm>

namespace {
// Longest single wait for bytes; keeps the silence rule and the stop request responsive.
constexpr int max_wait_ms = 20;

std::atomic<bool> silence_by_wait_clock{false};

std::chrono::milliseconds steady_now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}
} // namespace

void DataReceive::measure_silence_by_wait_clock(bool on) {
    silence_by_wait_clock = on;
}

DataReceive::DataReceive(ArmState& arm, QObject* parent) : QThread(parent), state(arm) {}

DataReceive::~DataReceive() {
    flag_change();
    wait();
}

void DataReceive::start_receiving() {
    stop_flag = false;
    assembler.reset();
    start();
}

void DataReceive::clear_buffer() {
    assembler.reset();
}

void DataReceive::flag_change() {
    stop_flag = true;
    // Waits test the stop request; they look at once instead of a period later.
    state.wake_waits();
}

void DataReceive::lose_link(LinkLoss loss) {
    stop_flag = true;
    // Nothing may go on as if the arm were still greeted.
    state.ping_flag = false;
    state.wake_waits();
    // The port of the state this receiver serves, which need not be the process's.
    if (const auto port = state.sers()) {
        QMutexLocker lock(&serial_write_lock());
        port->close();
    }
    emit error_sig(static_cast<int>(loss));
}

void DataReceive::handle_frame(const QByteArray& frame) {
    bool out_of_bounds = false;
    // The stop goes out from here, before the report is handled further and
    // before anyone is told; the message follows on the GUI thread.
    run_guarded([&] {
        const FrameEffect effect = dispatch_frame(frame, state, [&] { halt_arm(state); });
        if (!effect.accepted)
            log_info(effect.accepted.error());
        out_of_bounds = effect.newly_out_of_bounds;
    });
    if (out_of_bounds)
        emit yuejie_sig();
}

void DataReceive::run() {
    const std::shared_ptr<SerialPort> port = state.sers();
    if (!port)
        return;
    const auto now = silence_by_wait_clock ? &wait_clock::now : &steady_now;
    last_byte = now();
    while (!stop_flag) {
        try {
            const int waiting = port->bytes_waiting();
            if (waiting == 0) {
                const qint64 quiet = (now() - last_byte).count();
                if (quiet >= silence_limit_ms) {
                    lose_link(LinkLoss::silence);
                    continue;
                }
                // Sleep until bytes arrive instead of spinning; the silence
                // rule is measured the same way.
                port->wait_readable(
                    static_cast<int>(std::min<qint64>(max_wait_ms, silence_limit_ms - quiet)));
                continue;
            }
            last_byte = now();
            const QByteArray bytes = port->read(assembler.read_size());
            const FrameAssembler::Outcome outcome = assembler.push(bytes);
            for (const QByteArray& frame : outcome.frames)
                handle_frame(frame);
            // The short pause lets a trickle of bytes gather; while more are
            // already waiting it would only hold the line back.
            if (bytes.size() >= waiting)
                QThread::usleep(500);
        } catch (const SerialPortError& e) {
            // A port closed by a disconnect under way is no lost link.
            if (stop_flag)
                return;
            log_info(QString::fromStdString(e.what()));
            lose_link(LinkLoss::port_failure);
            return;
        }
    }
}
