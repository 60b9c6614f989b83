#pragma once

#include <vector>

// Link command: state 1 announces the connection, state 2 the disconnection.
std::vector<int> link_command_packet(int state);

// The firmware version query; the arm answers with its version code.
std::vector<int> version_query_packet();

// Control signal 1 run, 2 pause, 3 resume, 4 stop, 5 finish. Sent only while
// the link is up; otherwise an existing port is closed and nothing is sent.
void set_control_signal(int actsig);

// Closes the shared port when the link is not up; true when the link is up.
// The commands that must not reach an arm that was never greeted use it.
bool link_up_or_close();
