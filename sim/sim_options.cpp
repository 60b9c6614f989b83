#include "sim_options.h"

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

} // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult result;
    SimOptions& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help") {
            o.help = true;
            continue;
        }
        if (name == "--garbage") {
            o.garbage = true;
            continue;
        }
        if (name == "--out-of-bounds") {
            o.arm.out_of_bounds = true;
            continue;
        }
        static const char* const with_value[] = {"--link",         "--frame-log",
                                                 "--rate",         "--version-code",
                                                 "--device-ids",   "--devices-status",
                                                 "--speed",        "--table-time",
                                                 "--calibration",  "--calibration-delay",
                                                 "--silent-after", "--hangup-after",
                                                 "--drop-ack",     "--phase1-reply",
                                                 "--reach",        "--paper-z",
                                                 "--pen-lift",     "--sheet",
                                                 "--sheet-scale",  "--report",
                                                 "--nak-chunk",    "--hangup-at-chunk",
                                                 "--ack-delay",    "--firmware-out"};
        bool known = false;
        for (const char* n : with_value)
            known = known || name == n;
        if (!known) {
            result.error = "unknown argument " + name;
            return result;
        }
        if (i + 1 >= args.size()) {
            result.error = name + " needs a value";
            return result;
        }
        const std::string& value = args[++i];
        unsigned long number = 0;
        bool ok = true;
        if (name == "--link") {
            o.link_path = value;
            ok = !value.empty();
        } else if (name == "--frame-log") {
            o.frame_log_path = value;
            ok = !value.empty();
        } else if (name == "--rate") {
            ok = to_double(value, o.rate) && o.rate > 0 && o.rate <= 1000;
        } else if (name == "--version-code") {
            ok = to_uint(value, 65535, number);
            o.arm.version_code = static_cast<std::uint16_t>(number);
        } else if (name == "--device-ids") {
            ok = parse_ids(value, o.arm.device_ids);
        } else if (name == "--devices-status") {
            ok = to_uint(value, 255, number);
            o.arm.devices_status = static_cast<std::uint8_t>(number);
        } else if (name == "--speed") {
            ok = to_double(value, o.arm.speed) && o.arm.speed > 0;
        } else if (name == "--table-time") {
            ok = to_double(value, o.arm.table_time) && o.arm.table_time >= 0;
        } else if (name == "--calibration") {
            ok = parse_calibration(value, o.arm);
        } else if (name == "--calibration-delay") {
            ok = to_double(value, o.arm.calibration_delay) && o.arm.calibration_delay >= 0;
        } else if (name == "--silent-after") {
            ok = to_double(value, o.silent_after) && o.silent_after >= 0;
        } else if (name == "--hangup-after") {
            ok = to_double(value, o.hangup_after) && o.hangup_after >= 0;
        } else if (name == "--phase1-reply") {
            ok = to_uint(value, 255, number);
            o.arm.phase1_reply = static_cast<int>(number);
        } else if (name == "--reach") {
            ok = parse_reach(value, o.arm.reach);
        } else if (name == "--paper-z") {
            ok = to_double(value, o.arm.paper_z) && std::isfinite(o.arm.paper_z);
        } else if (name == "--pen-lift") {
            ok = to_uint(value, 30, number);
            o.arm.pen_lift = double(number);
        } else if (name == "--sheet") {
            o.sheet_path = value;
            ok = !value.empty();
        } else if (name == "--sheet-scale") {
            ok = to_double(value, o.sheet_scale) && o.sheet_scale > 0 && o.sheet_scale <= 20;
        } else if (name == "--report") {
            o.report_path = value;
            ok = !value.empty();
        } else if (name == "--drop-ack") {
            ok = to_uint(value, 65535, number) && number > 0;
            o.arm.drop_ack_chunk = static_cast<unsigned>(number);
        } else if (name == "--nak-chunk") {
            ok = to_uint(value, 65535, number) && number > 0;
            o.arm.nak_chunk = static_cast<unsigned>(number);
        } else if (name == "--hangup-at-chunk") {
            ok = to_uint(value, 65535, number) && number > 0;
            o.arm.hangup_chunk = static_cast<unsigned>(number);
        } else if (name == "--ack-delay") {
            ok = to_double(value, o.arm.ack_delay) && o.arm.ack_delay >= 0;
        } else if (name == "--firmware-out") {
            o.firmware_out_path = value;
            ok = !value.empty();
        }
        if (!ok) {
            result.error = "bad value for " + name + ": " + value;
            return result;
        }
    }
    return result;
}

std::string usage_text() {
    return "usage: armsim [options]\n"
           "Simulated writing arm on a pseudo-terminal; prints the device path first.\n"
           "  --link PATH              symlink at PATH to the device (replaces a symlink)\n"
           "  --rate N                 status reports per second (50)\n"
           "  --version-code N         firmware version code in the version reply (300)\n"
           "  --device-ids A,B,C       attached device ids (136,0,0)\n"
           "  --devices-status N       status byte of the devices reply (0)\n"
           "  --speed V                point, zero and path motion, units per second (200)\n"
           "  --table-time S           sliding-table travel time per command, seconds (0.5)\n"
           "  --calibration MODE       success | fail:CODE | none (success)\n"
           "  --calibration-delay S    seconds from phase 2 to the reply (0.5)\n"
           "  --phase1-reply CODE      also answer calibration phase 1 at once with CODE\n"
           "  --silent-after S         send nothing after S seconds (reading goes on)\n"
           "  --hangup-after S         close the device after S seconds and exit\n"
           "  --garbage                garbage bytes (never 0xBB) before status reports\n"
           "  --out-of-bounds          RealInfo 0x25 in every status report\n"
           "  --reach X0,X1,Y0,Y1,Z0,Z1  reach box; a point outside it halts the arm and is\n"
           "                           reported out of bounds (-300,300,-500,0,0,300)\n"
           "  --paper-z Z              height of the paper surface (85.3)\n"
           "  --pen-lift H             lift between paths, 0-30, until the controller sets it "
           "(20)\n"
           "  --sheet FILE             PNG of the ink on the paper, after every character\n"
           "  --sheet-scale N          pixels per unit on the sheet (2)\n"
           "  --report FILE            the arm's own time: moving, drawing, table, total\n"
           "  --drop-ack N             leave firmware data chunk N unacknowledged\n"
           "  --nak-chunk N            answer firmware data chunk N with status 1\n"
           "  --hangup-at-chunk N      close the device when firmware data chunk N arrives\n"
           "  --ack-delay S            seconds before a firmware chunk is acknowledged (0)\n"
           "  --firmware-out PATH      write a completely received firmware image to PATH\n"
           "  --frame-log FILE         append one line per received frame\n"
           "  --help                   this text\n";
}

} // namespace armsim
