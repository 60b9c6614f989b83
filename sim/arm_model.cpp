#include "arm_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace armsim {

namespace {

constexpr std::uint8_t fn_link = 0;
constexpr std::uint8_t fn_firmware_header = 1;
constexpr std::uint8_t fn_version = 2; // control 2: version query; control 3: firmware data
constexpr std::uint8_t fn_firmware_finish = 3;
constexpr std::uint8_t fn_status = 10;
constexpr std::uint8_t fn_control_signal = 65;
constexpr std::uint8_t fn_pen_lift = 67;
constexpr std::uint8_t fn_point_movement = 68;
constexpr std::uint8_t fn_path = 70;
constexpr std::uint8_t fn_move_zero = 121;
constexpr std::uint8_t fn_calibration = 125;
constexpr std::uint8_t fn_devices = 131;
constexpr std::uint8_t fn_peripheral = 190;

constexpr std::uint8_t ctrl_link = 1;
constexpr std::uint8_t ctrl_read = 2;
constexpr std::uint8_t ctrl_write = 3;
constexpr std::uint8_t ctrl_motion = 4;
constexpr std::uint8_t ctrl_status = 80;

constexpr std::uint8_t sliding_table_id = 136;
constexpr std::uint8_t item_speed = 2;
constexpr std::uint8_t item_enable = 3;
constexpr std::uint8_t item_move_zero = 4;
constexpr std::uint8_t item_zero_state = 5;
constexpr std::uint8_t item_position = 6;
constexpr std::uint8_t item_in_position = 7;

constexpr std::uint8_t out_of_bounds_info = 0x25;
constexpr double pi = 3.14159265358979323846;

Vec3 read_point(const Bytes& f, std::size_t i) {
    return Vec3{read_number(f, i), read_number(f, i + 4), read_number(f, i + 8)};
}

} // namespace

ArmModel::ArmModel(const SimConfig& config)
    : config_(config), motion_(config.speed, config.reach), table_(config.table_time),
      sheet_(config.paper_z, config.ink, config.brush), firmware_(config) {
    motion_.set_pen_lift(config.pen_lift);
}

void ArmModel::reply(std::uint8_t function_id, std::uint8_t control, const Bytes& params) {
    replies_.push_back(build_frame(function_id, control, params));
}

void ArmModel::note(std::string text) {
    notes_.push_back(std::move(text));
}

std::vector<Bytes> ArmModel::take_replies() {
    for (Bytes& frame : firmware_.take_replies())
        replies_.push_back(std::move(frame));
    return std::exchange(replies_, {});
}

bool ArmModel::take_character_finished() {
    return std::exchange(character_finished_, false);
}

std::vector<std::string> ArmModel::take_notes() {
    for (std::string& text : firmware_.take_notes())
        notes_.push_back(std::move(text));
    return std::exchange(notes_, {});
}

void ArmModel::handle_frame(const Bytes& f) {
    if (f.size() < 6)
        return;
    const std::uint8_t function_id = f[3];
    const std::uint8_t control = f[4];
    const bool has_byte5 = f.size() >= 7;

    if (function_id == fn_link && control == ctrl_link && has_byte5) {
        linked_ = f[5] == 1;
        note(linked_ ? "link up" : "link down");
    } else if (function_id == fn_version && control == ctrl_read) {
        Bytes params{0};
        append_counter(params, config_.version_code);
        reply(fn_version, ctrl_read, params);
    } else if (function_id == fn_devices && control == ctrl_read) {
        reply(fn_devices, ctrl_read,
              Bytes{config_.devices_status, 0, config_.device_ids[0], config_.device_ids[1],
                    config_.device_ids[2]});
    } else if (function_id == fn_control_signal && control == ctrl_write && has_byte5) {
        handle_control_signal(f[5]);
    } else if (function_id == fn_pen_lift && control == ctrl_write && has_byte5) {
        motion_.set_pen_lift(f[5]);
        note("pen-lift height " + std::to_string(f[5]));
    } else if (function_id == fn_point_movement && control == ctrl_motion) {
        handle_point_movement(f);
    } else if (function_id == fn_move_zero && control == ctrl_motion) {
        motion_.move_to_zero();
    } else if (function_id == fn_path && control == ctrl_motion) {
        handle_path(f);
    } else if (function_id == fn_peripheral) {
        handle_peripheral(f);
    } else if (function_id == fn_calibration && control == ctrl_write && has_byte5) {
        handle_calibration(f[5]);
    } else if (control == ctrl_write &&
               (function_id == fn_firmware_header || function_id == fn_version ||
                function_id == fn_firmware_finish)) {
        handle_firmware(f);
    } else {
        note("ignored function " + std::to_string(function_id) + " control " +
             std::to_string(control));
    }
}

void ArmModel::handle_point_movement(const Bytes& f) {
    // type, then two points of three number fields; the second point is not used.
    if (f.size() < 31)
        return;
    const Vec3 p = read_point(f, 6);
    if (f[5] == 3)
        motion_.move_absolute(p);
    else if (f[5] == 4)
        motion_.move_relative(p);
    else
        note("unknown point movement type " + std::to_string(f[5]));
}

void ArmModel::handle_path(const Bytes& f) {
    if (f.size() < 7)
        return;
    const std::uint8_t sub = f[5];
    if (sub == 1 && f.size() >= 22) {
        // byte 6 path type, bytes 7-8 path number, then the start point
        const std::uint16_t number = read_counter(f, 7);
        if (number == 1)
            sheet_.begin_character(table_.position());
        motion_.path_start(number, read_point(f, 9));
        ++path_starts_;
        if (path_starts_ == config_.out_of_bounds_path) {
            flagged_from_path_ = true;
            note("out of bounds from path start " + std::to_string(path_starts_));
        }
        if (path_starts_ == config_.stall_path) {
            stalled_ = true;
            note("stalled at path start " + std::to_string(path_starts_));
        }
    } else if (sub == 2 && f.size() >= 8) {
        const std::size_t count = f[6];
        if (f.size() < 8 + 13 * count)
            return;
        std::vector<Vec3> points;
        points.reserve(count);
        for (std::size_t k = 0; k < count; ++k)
            points.push_back(read_point(f, 7 + 13 * k)); // the 13th byte is the attribute
        motion_.path_points(points);
    } else if (sub == 3) {
        motion_.path_end();
    }
}

void ArmModel::handle_control_signal(std::uint8_t signal) {
    switch (signal) {
    case 1: // run: the arm is ready anyway; a pause lasts until resume
        break;
    case 2: // pause: hold where it stands
        motion_.pause();
        pauses_.push_back(pause_stand(motion_.position(), config_.paper_z));
        note(pause_note(pauses_.back()));
        break;
    case 3: // resume
        motion_.resume();
        break;
    case 4: // stop: drop everything queued, also a pause and an out-of-reach halt
        motion_.stop();
        reported_out_of_reach_ = false;
        break;
    case 5: // finish: the character is done; its count holds until the next path 1
        character_finished_ = true;
        break;
    default:
        note("unknown control signal " + std::to_string(signal));
        return;
    }
    note("control signal " + std::to_string(signal));
}

void ArmModel::handle_peripheral(const Bytes& f) {
    if (f.size() < 8 || f[5] != sliding_table_id)
        return;
    const std::uint8_t item = f[6];
    if (f[4] == ctrl_read) {
        if (item == item_zero_state)
            reply(fn_peripheral, ctrl_read, Bytes{0, sliding_table_id, item, table_.at_zero()});
        else if (item == item_in_position)
            reply(fn_peripheral, ctrl_read, Bytes{0, sliding_table_id, item, table_.in_position()});
        return;
    }
    if (f[4] != ctrl_write || f.size() < 9)
        return;
    if (item == item_enable) {
        table_.set_enable(f[7] != 0);
    } else if (item == item_move_zero) {
        table_.move_to_zero();
    } else if (item == item_position && f.size() >= 12) {
        table_.move_to(read_number(f, 7));
    } else if (item == item_speed) {
        table_.set_speed(f[7]);
    }
}

void ArmModel::handle_calibration(std::uint8_t phase) {
    calibration_phase_ = phase;
    note("calibration phase " + std::to_string(phase));
    if (phase == 2 && config_.calibration != CalibrationMode::none)
        calibration_due_ = config_.calibration_delay;
    // An arm that answers the entry into calibration as well: the controller must
    // not take this for the result of the run.
    if (phase == 1 && config_.phase1_reply >= 0)
        reply(fn_calibration, ctrl_write, Bytes{std::uint8_t(config_.phase1_reply)});
}

void ArmModel::handle_firmware(const Bytes& f) {
    firmware_.handle_frame(f);
}

// Splits a move's time into moving and drawing, inks the paper, and fills the brush
// at the ink stone.
void ArmModel::account(const Move& move) {
    const double dx = move.to.x - move.from.x;
    const double dy = move.to.y - move.from.y;
    const double dz = move.to.z - move.from.z;
    const double seconds = std::sqrt(dx * dx + dy * dy + dz * dz) / motion_.speed();
    const BelowPaper part = below_paper(move, config_.paper_z);
    const double on_paper = part.empty() ? 0 : part.t1 - part.t0;
    times_.drawing += seconds * on_paper;
    times_.moving += seconds * (1 - on_paper);
    sheet_.ink(move, table_.position());
    const auto& stone = config_.ink_stone;
    if (std::sqrt((move.to.x - stone[0]) * (move.to.x - stone[0]) +
                  (move.to.y - stone[1]) * (move.to.y - stone[1]) +
                  (move.to.z - stone[2]) * (move.to.z - stone[2])) <= config_.dip_reach)
        sheet_.dip();
}

void ArmModel::tick(double dt) {
    // Stalled, the arm stands where it is; its reports, replies and the table go on.
    if (!stalled_)
        motion_.tick(dt);
    for (const Move& move : motion_.take_moves())
        account(move);
    if (motion_.out_of_reach() && !reported_out_of_reach_) {
        reported_out_of_reach_ = true;
        note("halted: a point lies outside the reach box");
    }
    if (dt > 0)
        times_.table += std::min(dt, table_.remaining());
    firmware_.tick(dt);
    table_.tick(dt);
    if (calibration_due_ >= 0) {
        calibration_due_ -= dt;
        if (calibration_due_ <= 0) {
            calibration_due_ = -1;
            const bool ok = config_.calibration == CalibrationMode::success;
            reply(fn_calibration, ctrl_write,
                  Bytes{ok ? std::uint8_t(0) : config_.calibration_code});
        }
    }
}

double ArmModel::seconds_to_next_reply() const {
    const double ack = firmware_.seconds_to_next_reply();
    if (calibration_due_ < 0 || (ack >= 0 && ack < calibration_due_))
        return ack;
    return calibration_due_;
}

Bytes ArmModel::status_report() const {
    const Vec3 p = motion_.position();
    Bytes params;
    params.reserve(31);
    params.push_back(0); // state and alarm byte: no alarm
    append_number(params, p.x);
    append_number(params, p.y);
    append_number(params, p.z);
    // Stand-in joint values: base angle in degrees, horizontal reach, height.
    append_number(params, std::atan2(p.x, -p.y) * 180.0 / pi);
    append_number(params, std::hypot(p.x, p.y));
    append_number(params, p.z);
    append_counter(params, motion_.completed_paths());
    params.insert(params.end(), 3, 0);
    params.push_back(out_of_bounds() ? out_of_bounds_info : 0);
    return build_frame(fn_status, ctrl_status, params);
}

} // namespace armsim
