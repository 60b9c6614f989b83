#pragma once

#include "updates/step_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Flushes a file's content to the disk. A local_error with the reason on failure.
StepResult sync_file(const QString& path);

// Flushes the content of the files in `directory` (named relative to it) to
// the disk: on Linux by one flush of the file system that holds it, which
// for many files costs a fraction of one flush each; elsewhere file by file.
StepResult sync_files(const QString& directory, const QStringList& files);

// Flushes a directory's entries (the names created, renamed or removed in it)
// to the disk; where the platform has no such flush, nothing is done.
StepResult sync_directory(const QString& path);

// Writes `bytes` to `path` by atomic replacement: a new file beside it,
// flushed to the disk, renamed over the old one, and the directory flushed;
// a reader sees the old content or the new, never a part. Never writes
// through a link at `path`: the link itself is replaced.
StepResult write_file_durably(const QString& path, const QByteArray& bytes);
