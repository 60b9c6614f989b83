#include "link/link_commands.h"

#include "link/arm_state.h"
#include "link/protocol_codes.h"
#include "link/tx_packet.h"

std::vector<int> link_command_packet(LinkState state) {
    return {3, function_id::link, control_byte::link, static_cast<int>(state)};
}

std::vector<int> version_query_packet() {
    return {2, function_id::firmware, control_byte::read};
}

bool link_up_or_close() {
    ArmState& state = arm_state();
    if (state.ping_flag)
        return true;
    close_shared_port();
    return false;
}

void set_control_signal(ControlSignal actsig) {
    if (link_up_or_close())
        TxPacket({3, function_id::control_signal, control_byte::write, static_cast<int>(actsig)});
}
