#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// Past this size a log file is renamed to "<name>.1" (replacing the older
// generation) and begun afresh, so each log name holds at most about twice it.
constexpr qint64 log_rotation_bytes = 2 * 1024 * 1024;

// At most this many bytes of a peer's text go into one record.
constexpr int log_quote_bytes = 200;

// Installs the program's one logger: every record at INFO or above is appended
// to each of the given files (relative to the working directory) as
// "[date time,ms][thread][file][line: n][LEVEL] ## message", one line each.
// Floods are summarised by the kind of record (its source line, level and text
// with every number taken out): the first record of a kind is written; more of
// that kind within the next 5 s are counted, not written, and one summary
// "repeated N times in 5 s: <text with the range of each varying number>"
// follows when the 5 s are over (the next record after that time writes it),
// and when the log closes (also at program exit). While a flood goes on, each
// summary's period doubles up to a minute. A file past rotate_past_bytes is
// rotated (see log_rotation_bytes).
void install_log_files(const QStringList& file_names,
                       qint64 rotate_past_bytes = log_rotation_bytes);

// Removes the logger again, writes any pending summaries and closes its files.
void uninstall_log_files();

// Renders one record in the log format, its message made one printable line
// (escape_log_text); exposed for tests.
QString format_log_record(const QDateTime& when, quintptr thread_id, const char* source_file,
                          int line, const QString& level, const QString& message);

// The message as the log writes it: CR, LF and tab as \r, \n and \t, every
// other control character (NUL, ESC, C1 controls such as U+0085) and the
// line, paragraph and bidirectional formatting characters as \xHH or \uHHHH.
QString escape_log_text(const QString& text);

// A peer's text (a server reply, a device's answer) cut for a record: at most
// max_bytes of its UTF-8, cut at a character boundary, followed by
// "…(N more bytes)" when anything was cut.
QString bounded_quote(const QString& text, int max_bytes = log_quote_bytes);
// The same for raw bytes, read as UTF-8.
QString bounded_quote(const QByteArray& bytes, int max_bytes = log_quote_bytes);
