#include "link/inbound_dispatch.h"

#include "base/guarded.h"
#include "link/arm_state.h"
#include "link/number_field.h"

#include <cmath>

namespace {

int byte_at(const QByteArray& packet, int i) {
    return static_cast<quint8>(packet[i]);
}

// Each kind reads bytes up to a fixed index; a shorter frame is dropped whole.
void require_size(const QByteArray& packet, int minimum, const char* kind) {
    if (packet.size() < minimum)
        fail(QStringLiteral("%1 of %2 bytes is too short (needs %3); dropped")
                 .arg(QLatin1String(kind))
                 .arg(packet.size())
                 .arg(minimum));
}

QString decoded(int index, const QByteArray& packet) {
    const std::optional<QString> text = get_pre2(index, packet);
    if (!text)
        fail(QStringLiteral("undecodable number field at %1").arg(index));
    return *text;
}

void handle_peripheral_reply(const QByteArray& packet, ArmState& state) {
    require_size(packet, 10, "peripheral reply");
    if (byte_at(packet, 6) != inbound::sliding_table)
        return;
    state.report_sliding_table(byte_at(packet, 7), byte_at(packet, 8));
}

} // namespace

std::optional<std::array<double, 3>> deal_fbk(const QByteArray& packet, ArmState& state,
                                              const OutOfBoundsNotice& notice,
                                              bool* out_of_bounds) {
    const int function = byte_at(packet, 3), control = byte_at(packet, 4);
    if (function == 190 && control == 2) {
        handle_peripheral_reply(packet, state);
        return std::nullopt;
    }
    if (function != inbound::status_function || control != inbound::status_control)
        return std::nullopt;
    require_size(packet, 37, "status report");
    const QString x_text = decoded(6, packet), y_text = decoded(10, packet),
                  z_text = decoded(14, packet);
    const double x = number_of(x_text), y = number_of(y_text), z = number_of(z_text);
    if ((byte_at(packet, 35) & 0xF0) == 0x20 && !state.yuejie_flag) {
        if (notice)
            notice();
        state.yuejie_flag = true;
        if (out_of_bounds)
            *out_of_bounds = true;
    }
    state.set_down_height(z_text);
    state.set_lnkstone_position({x_text, y_text, z_text});
    state.reuse_num = (byte_at(packet, 30) << 8) | byte_at(packet, 31);
    return std::array<double, 3>{x, y, z};
}

bool dispatch_frame(const QByteArray& packet, ArmState& state, const OutOfBoundsNotice& notice) {
    require_size(packet, 6, "frame");
    bool out_of_bounds = false;
    const std::optional<std::array<double, 3>> position =
        deal_fbk(packet, state, notice, &out_of_bounds);
    const int function = byte_at(packet, 3), control = byte_at(packet, 4);
    if (position) {
        // The waits for a point movement and for the zero position.
        state.report_position((*position)[0], (*position)[1], (*position)[2]);
    } else if (function == 125 && control == 3) {
        require_size(packet, 7, "calibration reply");
        if (state.calibration_ctr == 2) {
            state.calibration_state = byte_at(packet, 5);
            state.report_calibration(byte_at(packet, 5));
        }
    } else if (function == 2 && control == 2) {
        require_size(packet, 9, "version reply");
        state.vcode = (byte_at(packet, 6) << 8) | byte_at(packet, 7);
    } else if (function == 131 && control == 2) {
        require_size(packet, 11, "devices reply");
        if (byte_at(packet, 5) == 0)
            state.set_id_list({byte_at(packet, 7), byte_at(packet, 8), byte_at(packet, 9)});
    } else if (function == 2 && control == 3) {
        require_size(packet, 7, "firmware acknowledgement");
        if (byte_at(packet, 5) == 0)
            state.firmware_update_flag = true;
    }
    return out_of_bounds;
}
