#pragma once

#include <QDateTime>
#include <QStringList>

// Installs the program's one logger: every record at INFO or above is appended
// to each of the given files (relative to the working directory) as
// "[date time,ms][thread][file][line: n][LEVEL] ## message", one line each.
// A record identical to the one before (apart from its time) that follows it
// within a few seconds is counted, not written; the count follows as one
// "repeated N times" record with the repeated record's thread, file and line,
// every few seconds while the repeats go on, before the next different record,
// and when the log closes (also at program exit).
void install_log_files(const QStringList& file_names);

// Removes the logger again, writes any pending count and closes its files.
void uninstall_log_files();

// Renders one record in the log format, CR and LF in the message written as
// \r and \n; exposed for tests.
QString format_log_record(const QDateTime& when, quintptr thread_id, const char* source_file,
                          int line, const QString& level, const QString& message);
