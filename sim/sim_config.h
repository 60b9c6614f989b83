#pragma once

#include "brush.h"
#include "brush_ink.h"

#include <array>
#include <cstdint>

namespace armsim {

enum class CalibrationMode { success, fail, none };

// The box of points the arm can reach, in its own frame. The default holds the writing
// area (x -60..60, y -425..-305), the ink stone, the zero position and the moves
// between them with room to spare.
struct ReachBox {
    double min_x = -300, max_x = 300;
    double min_y = -500, max_y = 0;
    double min_z = 0, max_z = 300;

    bool contains(double x, double y, double z) const {
        return x >= min_x && x <= max_x && y >= min_y && y <= max_y && z >= min_z && z <= max_z;
    }
};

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
    bool out_of_bounds = false; // report out of bounds in every status report
    ReachBox reach;
    double paper_z = 85.3;       // height of the paper surface; the brush inks below it
    Brush brush;                 // the brush that leaves the ink
    double pen_lift = 20;        // lift between paths until the controller sets its own
    unsigned drop_ack_chunk = 0; // firmware chunk left unacknowledged; 0 for none
    unsigned nak_chunk = 0;      // firmware chunk answered with status 1; 0 for none
    unsigned hangup_chunk = 0;   // firmware chunk on whose arrival the line drops; 0 for none
    double ack_delay = 0;        // seconds from a firmware chunk to its acknowledgement
    InkFigures ink;              // the brush's load of ink
    // Where the brush is dipped: a move that ends within dip_reach of it fills the brush.
    std::array<double, 3> ink_stone{-7.39, -237.91, 91.22};
    double dip_reach = 5;
    unsigned stall_path = 0; // path start (counted from 1) on whose arrival the arm stops
                             // moving for good; 0 for none
    // Path start (from 1) from whose arrival on every report is flagged out of bounds; 0 none.
    unsigned out_of_bounds_path = 0;
};

} // namespace armsim
