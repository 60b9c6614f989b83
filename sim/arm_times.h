#pragma once

#include <string>

namespace armsim {

// The arm's own time: what it spent in motion with the brush above the paper, in
// motion with the brush on it, and with the sliding table travelling.
struct ArmTimes {
    double moving = 0;
    double drawing = 0;
    double table = 0;

    double total() const { return moving + drawing + table; }
};

// The report file: one "<name> <seconds>" line each for moving, drawing, table, total.
std::string report_text(const ArmTimes& times);

} // namespace armsim
