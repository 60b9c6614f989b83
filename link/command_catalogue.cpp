#include "link/command_catalogue.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/frame_codec.h"
#include "link/link_commands.h"
#include "link/link_notices.h"
#include "link/tx_packet.h"

#include <cmath>

namespace {

namespace fn = function_id;
namespace ctrl = control_byte;
namespace item = sliding_table_item;

// The path command's sub-commands, and the one path type.
constexpr int path_sub_start = 1, path_sub_points = 2, path_sub_end = 3, path_type = 1;
// The one sliding-table speed that is ever set.
constexpr int sliding_table_speed = 30;

// Appends the number field of `value`; false when it cannot be encoded (logged).
bool append_field(std::vector<int>& body, const NumberValue& value) {
    const std::optional<NumberField> field = deal_params3(value);
    if (!field)
        return false;
    body.insert(body.end(), field->begin(), field->end());
    return true;
}

// A point's attribute byte, taken as a whole number.
std::optional<int> whole_number(const NumberValue& value) {
    if (const int* i = std::get_if<int>(&value))
        return *i;
    double number = 0;
    if (const double* d = std::get_if<double>(&value)) {
        number = *d;
    } else {
        bool ok = false;
        number = number_of(std::get<QString>(value), &ok);
        if (!ok)
            return std::nullopt;
    }
    if (!std::isfinite(number) || std::fabs(number) > 1e9)
        return std::nullopt;
    return static_cast<int>(std::trunc(number));
}

// The number a sliding-table position is range-checked with.
std::optional<double> position_number(const NumberValue& value) {
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const double* d = std::get_if<double>(&value))
        return *d;
    bool ok = false;
    const double number = number_of(std::get<QString>(value), &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// Sends a packet under the catch-all; the result is not looked at.
void send_guarded(const std::function<std::optional<std::vector<int>>()>& build) {
    run_guarded([&] {
        if (const std::optional<std::vector<int>> packet = build())
            TxPacket(*packet);
    });
}

} // namespace

std::vector<int> enclosure_query_packet() {
    return {2, fn::devices, ctrl::read};
}

std::vector<int> pen_lift_packet(int height) {
    return {3, fn::pen_lift, ctrl::write, height};
}

std::vector<int> move_zero_packet() {
    return {2, fn::move_zero, ctrl::motion};
}

std::optional<std::vector<int>> point_movement_packet(int type, const NumberValue& x1,
                                                      const NumberValue& y1, const NumberValue& z1,
                                                      const NumberValue& x2, const NumberValue& y2,
                                                      const NumberValue& z2) {
    std::vector<int> body{fn::point_movement, ctrl::motion, type};
    for (const NumberValue* value : {&x1, &y1, &z1, &x2, &y2, &z2}) {
        if (!append_field(body, *value))
            return std::nullopt;
    }
    return with_length(std::move(body));
}

std::optional<std::vector<int>> path_start_packet(int sn,
                                                  const std::vector<NumberValue>& parm_list) {
    if (sn < 0 || sn > 0xFFFF) {
        log_info(QStringLiteral("path number %1 does not fit two bytes; not sent").arg(sn));
        return std::nullopt;
    }
    if (parm_list.size() != 3) {
        log_info(QStringLiteral("path start needs x, y, z, got %1 values; not sent")
                     .arg(parm_list.size()));
        return std::nullopt;
    }
    std::vector<int> body{fn::path, ctrl::motion, path_sub_start, path_type, sn >> 8, sn & 0xFF};
    for (const NumberValue& value : parm_list) {
        if (!append_field(body, value))
            return std::nullopt;
    }
    return with_length(std::move(body));
}

std::optional<std::vector<int>> path_points_packet(const std::vector<NumberValue>& middle_list) {
    if (middle_list.empty() || middle_list.size() % 4 != 0) {
        log_info(QStringLiteral("path points need whole points of x, y, z, attribute; "
                                "got %1 values; not sent")
                     .arg(middle_list.size()));
        return std::nullopt;
    }
    const int count = static_cast<int>(middle_list.size() / 4);
    std::vector<int> body{fn::path, ctrl::motion, path_sub_points, count};
    for (size_t i = 0; i < middle_list.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) {
            if (!append_field(body, middle_list[i + k]))
                return std::nullopt;
        }
        const std::optional<int> attribute = whole_number(middle_list[i + 3]);
        if (!attribute) {
            log_info(QStringLiteral("path point attribute is no whole number; not sent"));
            return std::nullopt;
        }
        body.push_back(*attribute);
    }
    return with_length(std::move(body));
}

std::vector<int> path_end_packet() {
    return {3, fn::path, ctrl::motion, path_sub_end};
}

std::vector<int> sliding_table_enable_packet(TableEnable enable) {
    return {
        5, fn::peripheral, ctrl::write, sliding_table_id, item::enable, static_cast<int>(enable)};
}

std::optional<std::vector<int>> sliding_table_position_packet(const NumberValue& position) {
    std::vector<int> body{fn::peripheral, ctrl::write, sliding_table_id, item::position};
    if (!append_field(body, position))
        return std::nullopt;
    return with_length(std::move(body));
}

std::vector<int> sliding_table_speed_packet() {
    return {5, fn::peripheral, ctrl::write, sliding_table_id, item::speed, sliding_table_speed};
}

std::vector<int> sliding_table_move_to_zero_packet() {
    return {5, fn::peripheral, ctrl::write, sliding_table_id, item::move_to_zero, 1};
}

std::vector<int> sliding_table_zero_state_packet() {
    return {4, fn::peripheral, ctrl::read, sliding_table_id, item::zero_state};
}

std::vector<int> sliding_table_check_position_packet() {
    return {4, fn::peripheral, ctrl::read, sliding_table_id, item::in_position};
}

std::vector<int> calibration_packet(CalibrationPhase phase) {
    return {3, fn::calibration, ctrl::write, static_cast<int>(phase)};
}

void get_enclosure() {
    send_guarded([] { return enclosure_query_packet(); });
}

void move_zero() {
    send_guarded([] { return move_zero_packet(); });
}

void single_path_start(int sn, const std::vector<NumberValue>& parm_list) {
    send_guarded([&]() -> std::optional<std::vector<int>> {
        if (!arm_state().ping_flag)
            return std::nullopt;
        return path_start_packet(sn, parm_list);
    });
}

void single_path_middle_point(const std::vector<NumberValue>& middle_list) {
    send_guarded([&] { return path_points_packet(middle_list); });
}

void single_path_end() {
    send_guarded([]() -> std::optional<std::vector<int>> {
        if (!link_up_or_close())
            return std::nullopt;
        return path_end_packet();
    });
}

void sliding_table_enable(TableEnable enable) {
    send_guarded([&] { return sliding_table_enable_packet(enable); });
}

void set_sliding_table_position(const NumberValue& position) {
    send_guarded([&]() -> std::optional<std::vector<int>> {
        if (!arm_state().ping_flag)
            return std::nullopt;
        const std::optional<double> number = position_number(position);
        // A NaN passes the range test and then fails to encode below.
        if (number && (*number < 0 || *number > sliding_table_max_position)) {
            report_link_notice(LinkNotice::table_position_out_of_range);
            return std::nullopt;
        }
        std::optional<std::vector<int>> packet;
        if (number)
            packet = sliding_table_position_packet(position);
        if (!packet) {
            log_info(QStringLiteral("sliding table position is no number; the port is closed"));
            report_link_notice(LinkNotice::table_position_invalid);
            close_shared_port();
        } else {
            arm_state().note_sliding_table_target(*number);
        }
        return packet;
    });
}

void set_sliding_table_speed() {
    send_guarded([] { return sliding_table_speed_packet(); });
}

void sliding_table_move_to_zero() {
    send_guarded([] {
        arm_state().note_sliding_table_target(0);
        return sliding_table_move_to_zero_packet();
    });
}

void sliding_table_zero_state() {
    send_guarded([] { return sliding_table_zero_state_packet(); });
}

void sliding_table_check_position() {
    send_guarded([] { return sliding_table_check_position_packet(); });
}

void send_pen_lift_height(int height) {
    send_guarded([&] { return pen_lift_packet(height); });
}

void send_calibration_phase(CalibrationPhase phase) {
    send_guarded([&] { return calibration_packet(phase); });
}
