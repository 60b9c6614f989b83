#pragma once

#include "sim_config.h"

#include <string>
#include <vector>

namespace armsim {

// Everything the command line sets: the arm's behaviour and the program's own switches.
struct SimOptions {
    SimConfig arm;
    std::string link_path;         // symlink to the device; empty for none
    double rate = 50;              // status reports per second
    double silent_after = -1;      // seconds until output stops; negative: never
    double hangup_after = -1;      // seconds until the port is closed and the program ends
    bool garbage = false;          // garbage bytes before status reports
    std::string frame_log_path;    // received frames, one line each; empty for none
    std::string sheet_path;        // PNG of the ink sheet; empty for none
    double sheet_scale = 2;        // pixels per unit on the sheet
    std::string papers;            // the paper of each strip ("line,line,scroll"); empty: lines
    std::string report_path;       // the arm's own time; empty for none
    std::string photo_path;        // the sheet as a phone camera sees it; empty for none
    unsigned photo_seed = 1;       // which camera, angle, light and noise the photo gets
    double brush_flat_depth = -1;  // sets the flat width from the depth; negative: unset
    std::string firmware_out_path; // where a completely received firmware image goes
    bool help = false;
};

struct ParseResult {
    SimOptions options;
    std::string error; // empty when the command line was understood
    bool ok() const { return error.empty(); }
};

// Reads the arguments after the program name.
ParseResult parse_options(const std::vector<std::string>& args);

// The --help text.
std::string usage_text();

} // namespace armsim
