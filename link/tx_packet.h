#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <vector>

// What became of one send.
enum class TxResult {
    no_port,      // no port has been opened since the program started
    sent,         // "指令发送成功"
    send_failed,  // "发送指令失败"
    packet_error, // "指令包错误": the frame would exceed 255 bytes
    held_back,    // the sending thread's job was stopped, or the arm halted: nothing sent
};

// While a gate lives on a thread, TxPacket on that thread sends nothing once
// `*stop` is set or the arm has been halted (ArmState::motion_halt); the test
// is made under the write lock, so no frame of the thread follows a stop that
// another thread sent. The gate also counts the thread's failed sends.
class SendGate {
public:
    explicit SendGate(const std::atomic<bool>* stop);
    ~SendGate();
    SendGate(const SendGate&) = delete;
    SendGate& operator=(const SendGate&) = delete;

    // Sends of this thread that failed (send_failed, packet_error) since the gate was made.
    int failures() const { return failed; }

private:
    friend TxResult TxPacket(const std::vector<int>& packet);

    friend void count_unframed_command();
    const std::atomic<bool>* stop;
    SendGate* previous;
    int failed = 0;
};

// The operator-facing text of a send result (empty for no_port).
QString tx_result_text(TxResult result);

// The one lock under which every frame is written and a failed port closed.
QMutex& serial_write_lock();

// Closes the shared port, if one was ever opened, under the write lock so no
// sender writes into it meanwhile.
void close_shared_port();

// How long one frame may wait for the port to take it. A full frame takes
// 22 ms at 115200 baud; a port that takes nothing for this long has failed.
constexpr int send_bound_ms = 3000;

// Frames a packet (length, function id, control, parameters) and writes it
// whole to the shared port under the write lock, waiting while the port's
// output buffer is full. A write that fails or outlasts the bound is logged
// and closes the port.
TxResult TxPacket(const std::vector<int>& packet);

// A command of this thread that could not even be made into a packet (a
// value no field holds) went out no more than a failed send: the thread's
// gate counts it as one.
void count_unframed_command();
