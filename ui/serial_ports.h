#pragma once

#include <QStringList>

// Port names in plain character order (COM10, COM2, COM3), without repeats.
QStringList sorted_port_names(QStringList names);

// The serial ports present: the detected device names plus the configured
// extra device paths.
QStringList available_serial_ports();

class QComboBox;

// A long device path does not fit the port box: each entry carries its whole
// name as a tooltip, the drop-down is as wide as the longest, and the box's
// own tooltip follows the current entry.
void show_whole_port_names(QComboBox* box);
