#pragma once

#include <QStringList>

// Port names in plain character order (COM10, COM2, COM3), without repeats.
QStringList sorted_port_names(QStringList names);

// The serial ports present: the detected device names plus the configured
// extra device paths.
QStringList available_serial_ports();
