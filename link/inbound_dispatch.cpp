#include "link/inbound_dispatch.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/number_field.h"
#include "link/protocol_codes.h"

#include <cmath>

namespace {

enum class Inbound {
    status_report,
    peripheral_reply,
    calibration_reply,
    version_reply,
    devices_reply,
    firmware_acknowledgement,
};

// The packets the controller reads, by function id and control byte, with
// the fewest bytes that hold the fields each kind reads; any other packet is
// passed over.
struct InboundCode {
    Inbound kind;
    int function;
    int control;
    int minimum_size;
    const char* name;
};

constexpr InboundCode inbound_codes[] = {
    {Inbound::status_report, function_id::status, control_byte::status, 37, "status report"},
    {Inbound::peripheral_reply, function_id::peripheral, control_byte::read, 10,
     "peripheral reply"},
    {Inbound::calibration_reply, function_id::calibration, control_byte::write, 7,
     "calibration reply"},
    {Inbound::version_reply, function_id::firmware, control_byte::read, 9, "version reply"},
    {Inbound::devices_reply, function_id::devices, control_byte::read, 11, "devices reply"},
    {Inbound::firmware_acknowledgement, function_id::firmware, control_byte::write, 7,
     "firmware acknowledgement"},
};

// The bytes read of the kinds other than the status report.
constexpr int reply_status = 5; // devices reply and firmware acknowledgement: 0 is success
constexpr int calibration_result = 5;
constexpr int version_code = 6; // 16-bit counter field
constexpr int device_ids = 7;   // three ids
constexpr int peripheral = 6, peripheral_item = 7, peripheral_value = 8;
// The status report's real_info high nibble of a path out of bounds.
constexpr int out_of_bounds_nibble = 0x20;

int byte_at(const QByteArray& packet, int i) {
    return static_cast<quint8>(packet[i]);
}

// The packet's entry in the table; none for a packet the controller does not read.
const InboundCode* inbound_code(const QByteArray& packet) {
    const int function = byte_at(packet, 3), control = byte_at(packet, 4);
    for (const InboundCode& code : inbound_codes) {
        if (code.function == function && code.control == control)
            return &code;
    }
    return nullptr;
}

// Each kind reads bytes up to a fixed index; a shorter frame is dropped whole.
void require_size(const QByteArray& packet, int minimum, const char* kind) {
    if (packet.size() < minimum)
        fail(QStringLiteral("%1 of %2 bytes is too short (needs %3); dropped")
                 .arg(QLatin1String(kind))
                 .arg(packet.size())
                 .arg(minimum));
}

void require_size(const QByteArray& packet, const InboundCode& code) {
    require_size(packet, code.minimum_size, code.name);
}

QString decoded(int index, const QByteArray& packet) {
    const Parsed<QString> text = get_pre2(index, packet);
    if (!text)
        fail(QStringLiteral("undecodable number field at %1: %2").arg(index).arg(text.error()));
    return *text;
}

int counter_at(const QByteArray& packet, int i) {
    return (byte_at(packet, i) << 8) | byte_at(packet, i + 1);
}

void handle_peripheral_reply(const QByteArray& packet, ArmState& state) {
    if (byte_at(packet, peripheral) != sliding_table_id)
        return;
    state.report_sliding_table(byte_at(packet, peripheral_item), byte_at(packet, peripheral_value));
}

// deal_fbk's body; a packet too short for its kind leaves by fail().
void take_feedback(const QByteArray& packet, ArmState& state, const OutOfBoundsNotice& notice,
                   FrameEffect& effect) {
    const InboundCode* code = inbound_code(packet);
    if (code && code->kind == Inbound::peripheral_reply) {
        require_size(packet, *code);
        handle_peripheral_reply(packet, state);
        return;
    }
    if (!code || code->kind != Inbound::status_report)
        return;
    require_size(packet, *code);
    const QString x_text = decoded(status_report::x, packet),
                  y_text = decoded(status_report::y, packet),
                  z_text = decoded(status_report::z, packet);
    const double x = value_or_fail(number_of(x_text)), y = value_or_fail(number_of(y_text)),
                 z = value_or_fail(number_of(z_text));
    if ((byte_at(packet, status_report::real_info) & 0xF0) == out_of_bounds_nibble &&
        !state.yuejie_flag) {
        if (notice)
            notice();
        state.yuejie_flag = true;
        effect.newly_out_of_bounds = true;
    }
    state.set_reported_z(z_text);
    state.set_reported_position({x_text, y_text, z_text});
    state.reuse_num = counter_at(packet, status_report::completed_paths);
    ++state.status_reports;
    effect.position = std::array<double, 3>{x, y, z};
}

// The replies of the kinds deal_fbk leaves; a packet too short for its kind
// leaves by fail().
void apply_reply(const QByteArray& packet, ArmState& state) {
    const InboundCode* code = inbound_code(packet);
    if (!code)
        return;
    switch (code->kind) {
    case Inbound::status_report:
    case Inbound::peripheral_reply:
        break; // handled by deal_fbk
    case Inbound::calibration_reply:
        require_size(packet, *code);
        if (state.calibration_ctr == static_cast<int>(CalibrationPhase::calibrate)) {
            state.calibration_state = byte_at(packet, calibration_result);
            state.report_calibration(byte_at(packet, calibration_result));
        }
        break;
    case Inbound::version_reply:
        require_size(packet, *code);
        state.vcode = counter_at(packet, version_code);
        break;
    case Inbound::devices_reply:
        require_size(packet, *code);
        if (byte_at(packet, reply_status) == 0)
            state.report_devices({byte_at(packet, device_ids), byte_at(packet, device_ids + 1),
                                  byte_at(packet, device_ids + 2)});
        break;
    case Inbound::firmware_acknowledgement:
        require_size(packet, *code);
        if (byte_at(packet, reply_status) == 0)
            state.firmware_update_flag = true;
        break;
    }
}

// Runs a body that may leave by fail(), keeping its refusal in the effect.
template <typename Body> void refusing(FrameEffect& effect, Body&& body) {
    try {
        body();
    } catch (const Failure& failure) {
        effect.accepted = Checked::refused(failure.text());
    }
}

} // namespace

FrameEffect deal_fbk(const QByteArray& packet, ArmState& state, const OutOfBoundsNotice& notice) {
    FrameEffect effect;
    refusing(effect, [&] { take_feedback(packet, state, notice, effect); });
    return effect;
}

FrameEffect dispatch_frame(const QByteArray& packet, ArmState& state,
                           const OutOfBoundsNotice& notice) {
    FrameEffect effect;
    refusing(effect, [&] { require_size(packet, 6, "frame"); });
    if (!effect.accepted)
        return effect;
    effect = deal_fbk(packet, state, notice);
    if (!effect.accepted)
        return effect;
    if (effect.position) {
        // The waits for a point movement and for the zero position.
        const std::array<double, 3>& at = *effect.position;
        state.report_position(at[0], at[1], at[2]);
        return effect;
    }
    refusing(effect, [&] { apply_reply(packet, state); });
    return effect;
}
