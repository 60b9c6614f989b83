#pragma once

#include <QString>

// The path of one of the installation's programs in `directory`, under the
// platform's name for it ("update" gives update.exe on Windows).
QString program_path(const QString& directory, const QString& program);

// Starts one of the installation's programs from `directory` with no
// arguments and the caller's working directory, without waiting for it.
// Fails (throws Failure) when the program is missing or cannot be started.
void start_program_beside(const QString& directory, const QString& program);
