#pragma once

#include "link/frame_assembler.h"

#include <QThread>

#include <atomic>
#include <chrono>

class ArmState;

// Why the receiver ended the connection.
enum class LinkLoss {
    silence,      // 2 s without a byte
    port_failure, // the port reported an error (unplugged, hung up)
};

// The receiver: the only reader of the serial port. Reassembles and checks
// frames, keeps ArmState current and notices a lost link (2 s of silence or
// a port failure).
class DataReceive : public QThread {
    Q_OBJECT
public:
    static constexpr int silence_limit_ms = 2000;

    // Tests only: receivers started from now on measure the silence by the
    // wait clock (base/wait_clock.h), so that a test passes the limit by
    // moving that clock on. Off by default: tests that move the clock past
    // other bounds while the arm keeps reporting must not lose the link.
    static void measure_silence_by_wait_clock(bool on);

    explicit DataReceive(ArmState& state, QObject* parent = nullptr);
    ~DataReceive() override;

    // Clears the stop request and any half frame, then starts the thread.
    // Call only once an earlier run has ended.
    void start_receiving();
    // Empties the receive buffer; only while the receiver is stopped.
    void clear_buffer();
    // The stop request: the link counts as lost while it is set.
    const std::atomic<bool>& stop_request() const { return stop_flag; }

public slots:
    // Raises the stop request; the loop ends at its next pass.
    void flag_change();

signals:
    // The link is lost (`loss` a LinkLoss); the port is closed already.
    void error_sig(int loss);
    // A path was reported out of bounds; the stop has gone out already.
    void yuejie_sig();

protected:
    void run() override;

private:
    void lose_link(LinkLoss loss);
    void handle_frame(const QByteArray& frame);

    ArmState& state;
    std::atomic<bool> stop_flag{true};
    FrameAssembler assembler;
    // When the last byte came (or the run began), by the silence's clock.
    std::chrono::milliseconds last_byte{0};
};
