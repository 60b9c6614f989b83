#pragma once

#include "base/settings.h"
#include "updates/step_result.h"

#include <QString>

// The package a software update may leave in the installation directory for
// the controller's next start, and its signature beside it.
QString staged_package_name();   // "update.zip"
QString staged_signature_name(); // "update.zip.minisig"
// The record of the staged packages applied so far (their signatures' hashes),
// relative to the installation.
QString staged_applied_path(); // "version_info/staged_applied.txt"

// Whether a package name would land on the staged package (any letter case,
// since some platforms ignore it).
bool is_staged_package_name(const QString& name);

// What became of a staged package.
enum class StagedOutcome {
    none,          // no update.zip in the directory
    applied,       // checked, unpacked, and both files deleted
    removed,       // can never apply (applied before, or an older version's): both files deleted
    left_in_place, // not applied; the reason was logged and the next start tries again
};

struct StagedResult {
    StagedOutcome outcome = StagedOutcome::none;
    StepResult result; // a local_error with what was logged, when it was not applied
};

// Applies the staged update.zip of `directory`: only a regular file whose
// update.zip.minisig verifies against the configured package key, signed for
// the name "update.zip" as software of the installed version code (the
// software version file of `directory`), is installed (install_package: all
// entries or none, with the record of its signature as applied), and then
// both files are deleted. One applied before, or signed for an older version,
// never applies: both files are removed, saying why once. Anything else
// leaves update.zip in place and logs why.
StagedResult apply_staged_update(const Settings& settings, const QString& directory);

// The same with load_settings() and the working directory.
StagedResult apply_staged_update();
