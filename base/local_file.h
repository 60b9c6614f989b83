#pragma once

// Small files the programs keep beside themselves (what the operator typed or
// taught last): written by replacement, read only when they are what they
// should be.

#include "base/parsed.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QSettings;

// Writes `bytes` to `path` by replacement: into a new file beside it, flushed
// to disk, then renamed over it in one step, so that a reader finds the old
// file or the new one whole. A symbolic link at `path` is itself replaced,
// never written through. The new file is readable and writable by its owner
// only. Refused with the reason when it fails; `path` is then as it was.
// New files that earlier writes left beside it when killed before their
// rename (older than a minute) are removed first.
Checked write_file_replacing(const QString& path, const QByteArray& bytes);

// The same for an INI file (UTF-8) whose values `fill` sets.
Checked write_ini_replacing(const QString& path, const std::function<void(QSettings&)>& fill);

// Why the file at `path` is not to be read as a small local file: a symbolic
// link, not a regular file, or larger than `max_bytes`. Empty when it is one
// or when there is nothing at `path`.
QString small_file_problem(const QString& path, qint64 max_bytes);
