#pragma once

#include "updates/install_stage.h"
#include "updates/step_result.h"

#include <QString>

// Installs a package as one transaction: everything is unpacked into the work
// folder beside the installation first; then the journal of the moves is
// written (atomic replacement, flushed), and only then are the files moved
// into place, each old file moved aside into the work folder first. Once the
// journal is written the install counts as done: a failed move puts every
// file back instead, and a process killed at any moment leaves a state that
// recover_install() finishes. At the end the work folder is gone. A failure
// is a local_error; then the installation is as it was.
StepResult install_package(const QString& root, const InstallRequest& request);

// What the start of a program found of an earlier install.
enum class RecoveryOutcome {
    nothing,  // no install was under way
    undone,   // cut short before its journal was written: its unpacked files removed
    finished, // cut short after its journal was written: its moves completed
    failed,   // neither could be done; the installation may be mixed
};

struct Recovery {
    RecoveryOutcome outcome = RecoveryOutcome::nothing;
    StepResult result; // what was logged, when the outcome is failed
};

// Run by every start of either program before anything else: finishes an
// install whose journal was written, or removes the work folder of one that
// was cut short before, so that the files and the version file agree again;
// also removes package downloads ("*.zip.part") a killed fetch left. Logs
// what it did.
Recovery recover_install(const QString& root);
