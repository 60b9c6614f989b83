#pragma once

#include "arm_model.h"
#include "frame_log.h"
#include "frame_reader.h"
#include "output_writer.h"
#include "pty_port.h"
#include "sim_options.h"

#include <chrono>

namespace armsim {

// The simulator's event loop: waits in poll() for received bytes, the next status
// report, a due reply, a fault deadline or the stop pipe; never spins.
class SimRunner {
public:
    SimRunner(const SimOptions& options, PtyPort& port, FrameLog& log);

    // Runs until stop_fd becomes readable or the hang-up time is reached; returns the
    // exit status.
    int run(int stop_fd);

private:
    using Clock = std::chrono::steady_clock;

    double elapsed(Clock::time_point t) const;
    int poll_timeout_ms(Clock::time_point now) const;
    bool read_port(); // false on a port error
    void send(const Bytes& frame);
    void send_garbage();
    void print_notes();
    // Writes the sheet and the report a last time; returns the exit status.
    int finish(int status);
    // Writes a finished firmware image out; false when the arm is to hang up now.
    bool finish_firmware();

    const SimOptions& options_;
    PtyPort& port_;
    FrameLog& log_;
    ArmModel model_;
    OutputWriter outputs_;
    FrameReader reader_;
    Clock::time_point start_;
    Clock::time_point last_tick_;
    Clock::time_point next_report_;
    Clock::duration report_period_;
    bool silent_ = false;
    std::uint32_t noise_ = 0x2545F491u;
    unsigned long dropped_ = 0;
};

} // namespace armsim
