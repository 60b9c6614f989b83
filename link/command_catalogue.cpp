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

using Packet = Parsed<std::vector<int>>;

// Appends the number field of `value`; refused when it cannot be encoded.
Checked append_field(std::vector<int>& body, const NumberValue& value) {
    const Parsed<NumberField> field = deal_params3(value);
    if (!field)
        return Checked::refused(field.error());
    body.insert(body.end(), field->begin(), field->end());
    return check_holds();
}

// The number a value stands for.
Parsed<double> value_number(const NumberValue& value) {
    if (const int* i = std::get_if<int>(&value))
        return double(*i);
    if (const double* d = std::get_if<double>(&value))
        return *d;
    return number_of(std::get<QString>(value));
}

// A point's attribute byte, taken as a whole number.
Parsed<int> whole_number(const NumberValue& value) {
    if (const int* i = std::get_if<int>(&value))
        return *i;
    const Parsed<double> number = value_number(value);
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e9)
        return Parsed<int>::refused(QStringLiteral("path point attribute is no whole number"));
    return static_cast<int>(std::trunc(*number));
}

// Sends the packet `build` gives under the catch-all. A packet that is
// refused, or a step that throws, is logged and nothing is sent.
CommandResult send_guarded(const std::function<Packet()>& build) {
    CommandResult result = CommandResult::not_sent(QStringLiteral("the command failed"));
    run_guarded([&] {
        const Packet packet = build();
        if (!packet) {
            result = CommandResult::not_sent(packet.error());
            if (!packet.error().isEmpty())
                log_info(packet.error() + QStringLiteral("; not sent"));
            return;
        }
        result = CommandResult::handed(TxPacket(*packet));
    });
    return result;
}

// Nothing goes out while the link is down; not logged, as it is the usual case.
Packet link_down() {
    return Packet::refused(QString());
}

} // namespace

QString CommandResult::failure() const {
    if (!handed_over)
        return refusal.isEmpty() ? QStringLiteral("not sent while the link is down") : refusal;
    switch (tx) {
    case TxResult::no_port:
        return QStringLiteral("no port has been opened");
    case TxResult::held_back:
        return QStringLiteral("held back by a stop");
    default:
        return tx_result_text(tx);
    }
}

std::vector<int> enclosure_query_packet() {
    return {2, fn::devices, ctrl::read};
}

std::vector<int> pen_lift_packet(int height) {
    return {3, fn::pen_lift, ctrl::write, height};
}

std::vector<int> move_zero_packet() {
    return {2, fn::move_zero, ctrl::motion};
}

Packet point_movement_packet(int type, const NumberValue& x1, const NumberValue& y1,
                             const NumberValue& z1, const NumberValue& x2, const NumberValue& y2,
                             const NumberValue& z2) {
    std::vector<int> body{fn::point_movement, ctrl::motion, type};
    for (const NumberValue* value : {&x1, &y1, &z1, &x2, &y2, &z2}) {
        if (const Checked field = append_field(body, *value); !field)
            return Packet::refused(field.error());
    }
    return with_length(std::move(body));
}

Packet path_start_packet(int sn, const std::vector<NumberValue>& parm_list) {
    if (sn < 0 || sn > 0xFFFF)
        return Packet::refused(QStringLiteral("path number %1 does not fit two bytes").arg(sn));
    if (parm_list.size() != 3) {
        return Packet::refused(
            QStringLiteral("path start needs x, y, z, got %1 values").arg(parm_list.size()));
    }
    std::vector<int> body{fn::path, ctrl::motion, path_sub_start, path_type, sn >> 8, sn & 0xFF};
    for (const NumberValue& value : parm_list) {
        if (const Checked field = append_field(body, value); !field)
            return Packet::refused(field.error());
    }
    return with_length(std::move(body));
}

Packet path_points_packet(const std::vector<NumberValue>& middle_list) {
    if (middle_list.empty() || middle_list.size() % 4 != 0) {
        return Packet::refused(QStringLiteral("path points need whole points of x, y, z, "
                                              "attribute; got %1 values")
                                   .arg(middle_list.size()));
    }
    const int count = static_cast<int>(middle_list.size() / 4);
    std::vector<int> body{fn::path, ctrl::motion, path_sub_points, count};
    for (size_t i = 0; i < middle_list.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) {
            if (const Checked field = append_field(body, middle_list[i + k]); !field)
                return Packet::refused(field.error());
        }
        const Parsed<int> attribute = whole_number(middle_list[i + 3]);
        if (!attribute)
            return Packet::refused(attribute.error());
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

Packet sliding_table_position_packet(const NumberValue& position) {
    std::vector<int> body{fn::peripheral, ctrl::write, sliding_table_id, item::position};
    if (const Checked field = append_field(body, position); !field)
        return Packet::refused(field.error());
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

CommandResult get_enclosure() {
    return send_guarded([] { return enclosure_query_packet(); });
}

CommandResult move_zero() {
    return send_guarded([] { return move_zero_packet(); });
}

CommandResult single_path_start(int sn, const std::vector<NumberValue>& parm_list) {
    return send_guarded([&] {
        if (!arm_state().ping_flag)
            return link_down();
        return path_start_packet(sn, parm_list);
    });
}

CommandResult single_path_middle_point(const std::vector<NumberValue>& middle_list) {
    return send_guarded([&] { return path_points_packet(middle_list); });
}

CommandResult single_path_end() {
    return send_guarded([] {
        if (!link_up_or_close())
            return link_down();
        return Packet(path_end_packet());
    });
}

CommandResult sliding_table_enable(TableEnable enable) {
    return send_guarded([&] { return sliding_table_enable_packet(enable); });
}

CommandResult set_sliding_table_position(const NumberValue& position) {
    return send_guarded([&] {
        if (!arm_state().ping_flag)
            return link_down();
        const Parsed<double> number = value_number(position);
        // A NaN passes the range test and then fails to encode below.
        if (number && (*number < 0 || *number > sliding_table_max_position)) {
            report_link_notice(LinkNotice::table_position_out_of_range);
            return Packet::refused(QString());
        }
        const Packet packet =
            number ? sliding_table_position_packet(position) : Packet::refused(number.error());
        if (!packet) {
            log_info(QStringLiteral("sliding table position is no number; the port is closed"));
            report_link_notice(LinkNotice::table_position_invalid);
            close_shared_port();
            return Packet::refused(QString());
        }
        arm_state().note_sliding_table_target(*number);
        return packet;
    });
}

CommandResult set_sliding_table_speed() {
    return send_guarded([] { return sliding_table_speed_packet(); });
}

CommandResult sliding_table_move_to_zero() {
    return send_guarded([] {
        arm_state().note_sliding_table_target(0);
        return sliding_table_move_to_zero_packet();
    });
}

CommandResult sliding_table_zero_state() {
    return send_guarded([] { return sliding_table_zero_state_packet(); });
}

CommandResult sliding_table_check_position() {
    return send_guarded([] { return sliding_table_check_position_packet(); });
}

CommandResult send_pen_lift_height(int height) {
    return send_guarded([&] { return pen_lift_packet(height); });
}

CommandResult send_calibration_phase(CalibrationPhase phase) {
    return send_guarded([&] { return calibration_packet(phase); });
}
