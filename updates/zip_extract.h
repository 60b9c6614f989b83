#pragma once

#include "updates/step_result.h"

#include <QString>

// Unpacks every entry of a ZIP archive, in the archive's entry order, into
// `target_directory` under the names entry_path() gives: missing directories
// are created, existing files are replaced whole. Nothing is written outside
// the target, not even through a symbolic link already there. All or nothing:
// every entry is first unpacked beside its place, and only when all are there
// are they moved into place. An archive that cannot be read or an entry that
// cannot be written is a local_error; then no
// existing file has been replaced, and nothing new is left.
StepResult extract_archive(const QString& archive_path, const QString& target_directory);
