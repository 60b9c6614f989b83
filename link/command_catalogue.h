#pragma once

// The commands that the controller sends to the arm beyond the link commands:
// status queries, motion, paths, the sliding table, pen lift and calibration.
// Each sender builds its packet and hands it to TxPacket; the arm
// acknowledges none of them, so the send's result is all a caller learns.

#include "base/parsed.h"
#include "link/number_field.h"
#include "link/protocol_codes.h"
#include "link/tx_packet.h"

#include <vector>

// What became of one command: handed to TxPacket (with its result), or not
// sent, and why (logged by the sender; empty while the link is down or where
// the operator has been told). A caller acts on it or says why it need not.
struct [[nodiscard]] CommandResult {
    bool handed_over = false;
    TxResult tx = TxResult::no_port; // only when handed_over
    QString refusal;

    // True when the frame went out.
    bool sent() const { return handed_over && tx == TxResult::sent; }
    static CommandResult handed(TxResult tx) { return {true, tx, {}}; }
    static CommandResult not_sent(const QString& why) { return {false, TxResult::no_port, why}; }
    // Why the frame did not go out, for the log: the refusal or the send's result.
    QString failure() const;
};

// The sliding table's travel: positions outside 0-1200 are refused.
constexpr double sliding_table_max_position = 1200;
// Points per path-points packet that the streaming never exceeds (242-byte frame).
constexpr int max_points_per_packet = 18;

// --- Packets (length, function id, control, parameters), without sending ---

// Attached devices query: 2, 131, 2.
std::vector<int> enclosure_query_packet();
// Pen-lift height h: 3, 67, 3, h.
std::vector<int> pen_lift_packet(int height);
// Move to zero: 2, 121, 4.
std::vector<int> move_zero_packet();
// Point movement of the given type (3 absolute, 4 relative) to x1, y1, z1 with the
// second point x2, y2, z2; refused, saying why, when a value cannot be encoded.
Parsed<std::vector<int>> point_movement_packet(int type, const NumberValue& x1,
                                               const NumberValue& y1, const NumberValue& z1,
                                               const NumberValue& x2, const NumberValue& y2,
                                               const NumberValue& z2);
// Path start of path number `sn` at x, y, z; refused, saying why, when a value cannot be encoded,
// the number is outside 0-65535 or the list does not hold three values.
Parsed<std::vector<int>> path_start_packet(int sn, const std::vector<NumberValue>& parm_list);
// Path points from a flat list of x, y, z, attribute per point; refused, saying why, when the list
// holds no whole points or a value cannot be encoded.
Parsed<std::vector<int>> path_points_packet(const std::vector<NumberValue>& middle_list);
// Path end: 3, 70, 4, 3.
std::vector<int> path_end_packet();
// The sliding table's enable values: off, then on again, resets it before a line.
enum class TableEnable { off = 0, on = 1 };

// Sliding table enable or disable.
std::vector<int> sliding_table_enable_packet(TableEnable enable);
// Sliding table position; refused, saying why, when the value cannot be encoded.
Parsed<std::vector<int>> sliding_table_position_packet(const NumberValue& position);
// Sliding table speed 30.
std::vector<int> sliding_table_speed_packet();
// Sliding table move to zero.
std::vector<int> sliding_table_move_to_zero_packet();
// Sliding table zero-state query (reply item 5).
std::vector<int> sliding_table_zero_state_packet();
// Sliding table in-position query (reply item 7).
std::vector<int> sliding_table_check_position_packet();
// The calibration phases (function 125): the arm goes limp, calibrates, and
// takes its stiffness back.
enum class CalibrationPhase { enter = 1, calibrate = 2, leave = 3 };

// Calibration phase: 3, 125, 3, phase.
std::vector<int> calibration_packet(CalibrationPhase phase);

// --- Senders ---

// Asks for the attached devices; sent whatever the link state.
CommandResult get_enclosure();
// Sends the arm to its zero position; sent whatever the link state.
CommandResult move_zero();
// Starts path `sn` at parm_list (x, y, z); only while the link is up.
CommandResult single_path_start(int sn, const std::vector<NumberValue>& parm_list);
// Sends the points of a path (x, y, z, attribute each); whatever the link state.
CommandResult single_path_middle_point(const std::vector<NumberValue>& middle_list);
// Ends the path; while the link is down it closes the port and sends nothing.
CommandResult single_path_end();
// Switches the sliding table off or on; whatever the link state.
CommandResult sliding_table_enable(TableEnable enable);
// Positions the sliding table (0-1200, else the operator is told); only while the link
// is up. A value that is no number tells the operator and closes the port.
CommandResult set_sliding_table_position(const NumberValue& position);
// Sets the sliding table's speed to 30; whatever the link state. No flow of the
// controller sends it: the table runs at its own speed. Kept so that the catalogue
// holds every command the arm takes, its frame pinned by the wire tests.
CommandResult set_sliding_table_speed();
// Sends the sliding table to zero; whatever the link state.
CommandResult sliding_table_move_to_zero();
// Asks whether the sliding table is at zero; whatever the link state.
CommandResult sliding_table_zero_state();
// Asks whether the sliding table is in position; whatever the link state.
CommandResult sliding_table_check_position();
// Sends the pen-lift height; the caller has tested the link and the range.
CommandResult send_pen_lift_height(int height);
// Sends one calibration phase; the caller has tested the port.
CommandResult send_calibration_phase(CalibrationPhase phase);
