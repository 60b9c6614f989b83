#pragma once

// The arm's pace learnt from the lines written (real time over the nominal
// figures of the time estimate), kept beside the programs in "arm_pace.ini"
// so that the first line after a restart is estimated at it too.
// settings.ini is the installation's and is never written by the program.

#include <QString>

extern const QString arm_pace_file;

// The pace kept; 1 when none is, or when the file or its value is not sound (logged).
double load_arm_pace();

// Keeps the pace, by replacing the file; a failure is logged.
void keep_arm_pace(double pace);
