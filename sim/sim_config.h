#pragma once

#include <array>
#include <cstdint>

namespace armsim {

enum class CalibrationMode { success, fail, none };

// How the simulated arm behaves; the command line fills it.
struct SimConfig {
    double speed = 200;      // point, zero and path motion, units per second
    double table_time = 0.5; // seconds per sliding-table command
    CalibrationMode calibration = CalibrationMode::success;
    std::uint8_t calibration_code = 1; // result byte sent in fail mode
    double calibration_delay = 0.5;    // seconds from phase 2 to the reply
    int phase1_reply = -1; // result byte sent at once for phase 1 (an early answer); -1: none
    std::uint16_t version_code = 300;
    std::array<std::uint8_t, 3> device_ids{136, 0, 0};
    std::uint8_t devices_status = 0;
    bool out_of_bounds = false;
    unsigned drop_ack_chunk = 0; // firmware chunk left unacknowledged; 0 for none
};

} // namespace armsim
