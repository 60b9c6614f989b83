#include "sim_options.h"

#include "set_sheet.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace armsim {

namespace {

bool to_double(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || value != value)
        return false;
    out = value;
    return true;
}

bool to_uint(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value > max)
        return false;
    out = value;
    return true;
}

bool parse_ids(const std::string& text, std::array<std::uint8_t, 3>& ids) {
    std::stringstream in(text);
    std::string part;
    std::size_t n = 0;
    while (std::getline(in, part, ',')) {
        unsigned long value = 0;
        if (n >= ids.size() || !to_uint(part, 255, value))
            return false;
        ids[n++] = static_cast<std::uint8_t>(value);
    }
    return n == ids.size() && text.back() != ',';
}

// Six numbers: the least and the greatest x, then y, then z.
bool parse_reach(const std::string& text, ReachBox& box) {
    ReachBox read;
    double* const out[] = {&read.min_x, &read.max_x, &read.min_y,
                           &read.max_y, &read.min_z, &read.max_z};
    std::stringstream in(text);
    std::string part;
    std::size_t n = 0;
    while (std::getline(in, part, ',')) {
        if (n >= 6 || !to_double(part, *out[n]))
            return false;
        ++n;
    }
    if (n != 6 || text.back() == ',' || read.min_x > read.max_x || read.min_y > read.max_y ||
        read.min_z > read.max_z)
        return false;
    box = read;
    return true;
}

// Three numbers: x, y, z.
bool parse_point(const std::string& text, std::array<double, 3>& point) {
    std::array<double, 3> read{};
    std::stringstream in(text);
    std::string part;
    std::size_t n = 0;
    while (std::getline(in, part, ',')) {
        if (n >= 3 || !to_double(part, read[n]) || !std::isfinite(read[n]))
            return false;
        ++n;
    }
    if (n != 3 || text.back() == ',')
        return false;
    point = read;
    return true;
}

bool parse_calibration(const std::string& text, SimConfig& arm) {
    if (text == "success") {
        arm.calibration = CalibrationMode::success;
        return true;
    }
    if (text == "none") {
        arm.calibration = CalibrationMode::none;
        return true;
    }
    const std::string prefix = "fail:";
    unsigned long code = 0;
    if (text.compare(0, prefix.size(), prefix) == 0 &&
        to_uint(text.substr(prefix.size()), 255, code) && code != 0) {
        arm.calibration = CalibrationMode::fail;
        arm.calibration_code = static_cast<std::uint8_t>(code);
        return true;
    }
    return false;
}

// How an option's value is read into the options; false for a value it refuses.
// A switch gets an empty value.
using Reader = bool (*)(const std::string& value, SimOptions& o);

struct Option {
    const char* name;
    const char* argument; // empty for a switch, which takes no value
    const char* help;     // a line break continues the help on the next line
    Reader read;
};

bool path_into(const std::string& value, std::string& path) {
    path = value;
    return !value.empty();
}

// A whole number from 0 to `max`, kept as T (0 when refused).
template <typename T> bool whole_into(const std::string& value, unsigned long max, T& out) {
    unsigned long number = 0;
    const bool ok = to_uint(value, max, number);
    out = static_cast<T>(number);
    return ok;
}

// A chunk number of the firmware transfer: 1-65535.
bool chunk_into(const std::string& value, unsigned& chunk) {
    return whole_into(value, 65535, chunk) && chunk > 0;
}

// Every option, in the order --help lists them.
const Option options[] = {
    {"--link", "PATH", "symlink at PATH to the device (replaces a symlink)",
     [](const std::string& v, SimOptions& o) { return path_into(v, o.link_path); }},
    {"--rate", "N", "status reports per second (50)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.rate) && o.rate > 0 && o.rate <= 1000;
     }},
    {"--version-code", "N", "firmware version code in the version reply (300)",
     [](const std::string& v, SimOptions& o) { return whole_into(v, 65535, o.arm.version_code); }},
    {"--device-ids", "A,B,C", "attached device ids (136,0,0)",
     [](const std::string& v, SimOptions& o) { return parse_ids(v, o.arm.device_ids); }},
    {"--devices-status", "N", "status byte of the devices reply (0)",
     [](const std::string& v, SimOptions& o) { return whole_into(v, 255, o.arm.devices_status); }},
    {"--speed", "V", "point, zero and path motion, units per second (200)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.speed) && o.arm.speed > 0;
     }},
    {"--table-time", "S", "sliding-table travel time per command, seconds (0.5)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.table_time) && o.arm.table_time >= 0;
     }},
    {"--calibration", "MODE", "success | fail:CODE | none (success)",
     [](const std::string& v, SimOptions& o) { return parse_calibration(v, o.arm); }},
    {"--calibration-delay", "S", "seconds from phase 2 to the reply (0.5)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.calibration_delay) && o.arm.calibration_delay >= 0;
     }},
    {"--phase1-reply", "CODE", "also answer calibration phase 1 at once with CODE",
     [](const std::string& v, SimOptions& o) { return whole_into(v, 255, o.arm.phase1_reply); }},
    {"--silent-after", "S", "send nothing after S seconds (reading goes on)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.silent_after) && o.silent_after >= 0;
     }},
    {"--hangup-after", "S", "close the device after S seconds and exit",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.hangup_after) && o.hangup_after >= 0;
     }},
    {"--garbage", "", "garbage bytes (never 0xBB) before status reports",
     [](const std::string&, SimOptions& o) {
         o.garbage = true;
         return true;
     }},
    {"--out-of-bounds", "", "RealInfo 0x25 in every status report",
     [](const std::string&, SimOptions& o) {
         o.arm.out_of_bounds = true;
         return true;
     }},
    {"--out-of-bounds-at-path", "N",
     "RealInfo 0x25 in every status report from the N-th path start on",
     [](const std::string& v, SimOptions& o) {
         return whole_into(v, 65535, o.arm.out_of_bounds_path) && o.arm.out_of_bounds_path > 0;
     }},
    {"--stall-at-path", "N",
     "stop moving for good when the N-th path start arrives\n"
     "(reports, replies and the table go on)",
     [](const std::string& v, SimOptions& o) {
         return whole_into(v, 65535, o.arm.stall_path) && o.arm.stall_path > 0;
     }},
    {"--reach", "X0,X1,Y0,Y1,Z0,Z1",
     "reach box; a point outside it halts the arm and is\n"
     "reported out of bounds (-300,300,-500,0,0,300)",
     [](const std::string& v, SimOptions& o) { return parse_reach(v, o.arm.reach); }},
    {"--paper-z", "Z", "height of the paper surface (85.3)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.paper_z) && std::isfinite(o.arm.paper_z);
     }},
    {"--ink-capacity", "C", "ink a dip loads, in units of stroke area (3930)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.ink.capacity) && o.arm.ink.capacity > 0 &&
                std::isfinite(o.arm.ink.capacity);
     }},
    {"--ink-use", "U", "ink given per unit of path length and width (1)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.ink.use) && o.arm.ink.use >= 0 && std::isfinite(o.arm.ink.use);
     }},
    {"--ink-density", "\"L D,...\"",
     "density against the load left, 0-1 each\n(\"0 0,0.31 1,1 1\")",
     [](const std::string& v, SimOptions& o) {
         return parse_density_curve(v, o.arm.ink.density).empty();
     }},
    {"--dry-below", "L", "load left below which strokes break into streaks (0.1)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.ink.dry_below) && o.arm.ink.dry_below >= 0 &&
                o.arm.ink.dry_below <= 1;
     }},
    {"--ink-stone", "X,Y,Z", "where a move refills the brush, within 5\n(-7.39,-237.91,91.22)",
     [](const std::string& v, SimOptions& o) { return parse_point(v, o.arm.ink_stone); }},
    {"--pen-lift", "H", "lift between paths, 0-30, until the controller sets it (20)",
     [](const std::string& v, SimOptions& o) { return whole_into(v, 30, o.arm.pen_lift); }},
    {"--brush-tip", "W", "width of the brush's tip on the paper (0.4)",
     [](const std::string& v, SimOptions& o) { return to_double(v, o.arm.brush.tip_width); }},
    {"--brush-per-depth", "W", "width per unit of pressing depth (1.19)",
     [](const std::string& v, SimOptions& o) { return to_double(v, o.arm.brush.per_depth); }},
    {"--brush-flat-width", "W", "width of the brush pressed flat (12)",
     [](const std::string& v, SimOptions& o) { return to_double(v, o.arm.brush.flat_width); }},
    {"--brush-flat-depth", "D",
     "depth from which on the brush lies flat; sets the flat\n"
     "width from the tip and the width per depth",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.brush_flat_depth) && o.brush_flat_depth > 0;
     }},
    {"--brush-lag", "L", "travel over which the width closes 63 % of its change (1)",
     [](const std::string& v, SimOptions& o) { return to_double(v, o.arm.brush.lag); }},
    {"--brush-trail", "T", "trailing length of the tip per unit of depth (1)",
     [](const std::string& v, SimOptions& o) { return to_double(v, o.arm.brush.drag_per_depth); }},
    {"--sheet", "FILE", "PNG of the ink on the paper, after every character",
     [](const std::string& v, SimOptions& o) { return path_into(v, o.sheet_path); }},
    {"--sheet-scale", "N", "pixels per unit on the sheet (2)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.sheet_scale) && o.sheet_scale > 0 && o.sheet_scale <= 20;
     }},
    {"--papers", "LIST",
     "the paper of each strip in writing order, line, scroll,\n"
     "square or diamond; the sheet shows the set as it hangs",
     [](const std::string& v, SimOptions& o) {
         o.papers = v;
         return parse_papers(v).has_value();
     }},
    {"--photo", "FILE",
     "the sheet as a phone camera sees it (JPEG), when the\n"
     "sheet is written: tilted, turned, uneven light, blur, noise",
     [](const std::string& v, SimOptions& o) { return path_into(v, o.photo_path); }},
    {"--photo-seed", "N", "which distortions the photo gets (1)",
     [](const std::string& v, SimOptions& o) { return whole_into(v, 4294967295UL, o.photo_seed); }},
    {"--report", "FILE", "the arm's own time: moving, drawing, table, total",
     [](const std::string& v, SimOptions& o) { return path_into(v, o.report_path); }},
    {"--drop-ack", "N", "leave firmware data chunk N unacknowledged",
     [](const std::string& v, SimOptions& o) { return chunk_into(v, o.arm.drop_ack_chunk); }},
    {"--nak-chunk", "N", "answer firmware data chunk N with status 1",
     [](const std::string& v, SimOptions& o) { return chunk_into(v, o.arm.nak_chunk); }},
    {"--hangup-at-chunk", "N", "close the device when firmware data chunk N arrives",
     [](const std::string& v, SimOptions& o) { return chunk_into(v, o.arm.hangup_chunk); }},
    {"--ack-delay", "S", "seconds before a firmware chunk is acknowledged (0)",
     [](const std::string& v, SimOptions& o) {
         return to_double(v, o.arm.ack_delay) && o.arm.ack_delay >= 0;
     }},
    {"--firmware-out", "PATH", "write a completely received firmware image to PATH",
     [](const std::string& v, SimOptions& o) { return path_into(v, o.firmware_out_path); }},
    {"--frame-log", "FILE", "append one line per received frame",
     [](const std::string& v, SimOptions& o) { return path_into(v, o.frame_log_path); }},
    {"--help", "", "this text",
     [](const std::string&, SimOptions& o) {
         o.help = true;
         return true;
     }},
};

const Option* find_option(const std::string& name) {
    for (const Option& option : options) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

bool is_switch(const Option& option) {
    return option.argument[0] == '\0';
}

// Where the help texts begin in --help.
constexpr std::size_t help_column = 27;

} // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        const Option* option = find_option(name);
        if (!option) {
            result.error = "unknown argument " + name;
            return result;
        }
        if (is_switch(*option)) {
            option->read({}, result.options);
            continue;
        }
        if (i + 1 >= args.size()) {
            result.error = name + " needs a value";
            return result;
        }
        const std::string& value = args[++i];
        if (!option->read(value, result.options)) {
            result.error = "bad value for " + name + ": " + value;
            return result;
        }
    }
    Brush& brush = result.options.arm.brush;
    if (result.options.brush_flat_depth > 0)
        brush.flat_width = brush.tip_width + brush.per_depth * result.options.brush_flat_depth;
    const std::string problem = brush.problem();
    if (!problem.empty())
        result.error = "bad brush: " + problem;
    return result;
}

std::string usage_text() {
    std::string text =
        "usage: armsim [options]\n"
        "Simulated writing arm on a pseudo-terminal; prints the device path first.\n";
    for (const Option& option : options) {
        std::string line = std::string("  ") + option.name;
        if (!is_switch(option))
            line += std::string(" ") + option.argument;
        line += line.size() < help_column ? std::string(help_column - line.size(), ' ') : "  ";
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            if (*c == '\n')
                line += std::string(help_column, ' ');
        }
        text += line + "\n";
    }
    return text;
}

} // namespace armsim
