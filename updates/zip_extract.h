#pragma once

#include <QString>

// Unpacks every entry of a ZIP archive, in the archive's entry order, into
// `target_directory` under the names entry_path() gives: missing directories
// are created, existing files are replaced whole. Nothing is written outside
// the target, not even through a symbolic link already there. Fails (throws
// Failure) on an archive that cannot be read or an entry that cannot be
// written; entries written before the failure stay.
void extract_archive(const QString& archive_path, const QString& target_directory);
