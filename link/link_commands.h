#pragma once

#include <vector>

// The link command's states (function 0): the connection announced, and its end.
enum class LinkState { connect = 1, disconnect = 2 };

// The link command of `state`.
std::vector<int> link_command_packet(LinkState state);

// The firmware version query; the arm answers with its version code.
std::vector<int> version_query_packet();

// The control signals (function 65): run before the ink-stone movement and
// before each character's strokes, pause and resume of a line, stop of a task
// at its end, finish after each character, at the end and at disconnect.
enum class ControlSignal { run = 1, pause = 2, resume = 3, stop = 4, finish = 5 };

// Sends a control signal only while the link is up; otherwise an existing
// port is closed and nothing is sent.
void set_control_signal(ControlSignal actsig);

// Closes the shared port when the link is not up; true when the link is up.
// The commands that must not reach an arm that was never greeted use it.
bool link_up_or_close();
