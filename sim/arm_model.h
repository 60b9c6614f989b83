#pragma once

#include "arm_motion.h"
#include "arm_times.h"
#include "firmware_receiver.h"
#include "frame_codec.h"
#include "ink_sheet.h"
#include "pause_stand.h"
#include "sim_config.h"
#include "sliding_table.h"

#include <string>
#include <vector>

namespace armsim {

// The simulated arm: takes received frames, advances with tick(dt), and produces the
// status report and the replies. Pure logic, no I/O, no clock of its own.
class ArmModel {
public:
    explicit ArmModel(const SimConfig& config);

    // Acts on one frame with a good checksum. Replies are queued for take_replies().
    void handle_frame(const Bytes& frame);

    // Advances motion, sliding table and pending replies by dt seconds.
    void tick(double dt);

    // The 37-byte status report of the present state.
    Bytes status_report() const;

    // The status report has gone out: motion received before it may start.
    void report_sent() { motion_.report_sent(); }

    // Replies produced since the last call, in order.
    std::vector<Bytes> take_replies();

    // Seconds until a timed reply is due (for the caller's wait); negative when none is.
    double seconds_to_next_reply() const;

    // One line per notable event since the last call, for the program's log.
    std::vector<std::string> take_notes();

    // True once after each finished character (control signal 5).
    bool take_character_finished();

    const ArmMotion& motion() const { return motion_; }
    const InkSheet& sheet() const { return sheet_; }
    const ArmTimes& times() const { return times_; }
    bool out_of_bounds() const {
        return config_.out_of_bounds || flagged_from_path_ || motion_.out_of_reach();
    }
    const SlidingTable& table() const { return table_; }
    // Where the brush stood at every pause so far.
    const std::vector<PauseStand>& pauses() const { return pauses_; }
    int pen_lift_height() const { return int(motion_.pen_lift()); }
    int calibration_phase() const { return calibration_phase_; }
    bool linked() const { return linked_; }
    // The arm stopped moving for good at the chosen path start (a test's stall point).
    bool stalled() const { return stalled_; }
    FirmwareReceiver& firmware() { return firmware_; }

private:
    void handle_point_movement(const Bytes& f);
    void handle_path(const Bytes& f);
    void handle_control_signal(std::uint8_t signal);
    void handle_peripheral(const Bytes& f);
    void handle_calibration(std::uint8_t phase);
    void handle_firmware(const Bytes& f);
    void reply(std::uint8_t function_id, std::uint8_t control, const Bytes& params);
    void note(std::string text);
    void account(const Move& move);

    SimConfig config_;
    ArmMotion motion_;
    SlidingTable table_;
    InkSheet sheet_;
    ArmTimes times_;
    bool character_finished_ = false;
    bool reported_out_of_reach_ = false;
    std::vector<Bytes> replies_;
    std::vector<std::string> notes_;
    int calibration_phase_ = 0;
    double calibration_due_ = -1; // seconds until the calibration reply; negative: none
    bool linked_ = false;
    unsigned path_starts_ = 0;
    bool stalled_ = false;
    bool flagged_from_path_ = false;
    std::vector<PauseStand> pauses_;
    FirmwareReceiver firmware_;
};

} // namespace armsim
