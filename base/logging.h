#pragma once

#include <QDateTime>
#include <QStringList>

// Installs the program's one logger: every record at INFO or above is appended
// to each of the given files (relative to the working directory) as
// "[date time,ms][thread][file][line: n][LEVEL] ## message".
void install_log_files(const QStringList& file_names);

// Removes the logger again and closes its files (tests, program end).
void uninstall_log_files();

// Renders one record in the log format; exposed for tests.
QString format_log_record(const QDateTime& when, quintptr thread_id, const char* source_file,
                          int line, const QString& level, const QString& message);
