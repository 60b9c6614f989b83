#pragma once

// The numbers of the arm's protocol. A packet is its length, a function id, a
// control byte and parameters, in both directions; a received frame carries
// the function id at index 3 and the control byte at index 4.

// Function ids.
namespace function_id {
constexpr int link = 0;            // the link command (ping)
constexpr int firmware_header = 1; // the firmware transfer's header packet
constexpr int firmware = 2;        // version query and reply; firmware data and acknowledgement
constexpr int firmware_finish = 3; // the firmware transfer's last packet
constexpr int status = 10;         // the arm's status report
constexpr int control_signal = 65;
constexpr int pen_lift = 67;
constexpr int point_movement = 68;
constexpr int path = 70;
constexpr int move_zero = 121;
constexpr int calibration = 125;
constexpr int devices = 131;    // the attached devices
constexpr int peripheral = 190; // a peripheral such as the sliding table, by its id
} // namespace function_id

// Control bytes.
namespace control_byte {
constexpr int link = 1;    // the link command's
constexpr int read = 2;    // a query, and its reply
constexpr int write = 3;   // a setting; also the calibration reply and the firmware packets
constexpr int motion = 4;  // a movement
constexpr int status = 80; // the status report's
} // namespace control_byte

// The peripheral id of the sliding table on function 190.
constexpr int sliding_table_id = 136;

// The sliding table's items on function 190 (the byte after the peripheral id).
namespace sliding_table_item {
constexpr int speed = 2;
constexpr int enable = 3;
constexpr int move_to_zero = 4;
constexpr int zero_state = 5; // query; the reply's value 1: at zero
constexpr int position = 6;
constexpr int in_position = 7; // query; the reply's value 1: at the position last commanded
} // namespace sliding_table_item

// Indexes of the fields of a status report (function 10, control 80) that the
// controller reads; x, y and z are number fields of 4 bytes.
namespace status_report {
constexpr int x = 6, y = 10, z = 14;
constexpr int completed_paths = 30; // 16-bit counter field, high byte first
constexpr int real_info = 35;       // high nibble 0x2: the path is out of bounds
} // namespace status_report
