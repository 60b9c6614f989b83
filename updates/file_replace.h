#pragma once

#include "updates/step_result.h"

#include <QString>

// Puts the file `from` in the place of `to` in one step, replacing a file or a
// symbolic link (the link itself, never its target) already there. Both lie in
// one directory. A running program can be replaced this way. A local_error
// with the system's reason on failure.
StepResult replace_file(const QString& from, const QString& to);
