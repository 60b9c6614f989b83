#pragma once

#include <QString>

// The path of one of the installation's programs in `directory`, under the
// platform's name for it ("update" gives update.exe on Windows).
QString program_path(const QString& directory, const QString& program);

// Starts one of the installation's programs from `directory` with no
// arguments and the caller's working directory, without waiting for it.
// Fails (throws Failure) when the program is missing or cannot be started.
void start_program_beside(const QString& directory, const QString& program);

// The folder of the running program, as the operating system knows it (not
// from the command line, which may name it relative to another folder).
QString own_program_directory();

// Makes the running program's folder the working directory, so the files of
// the installation are found beside the program whatever folder it was
// started from. Returns what went wrong, or an empty text.
QString enter_own_directory();
