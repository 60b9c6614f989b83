#pragma once

#include "updates/step_result.h"

#include <QString>

// The updater's result codes, each shown to the operator with its own text.
enum class UpdaterError {
    connection_timed_out = 1, // the version service timed out, or a package fetch failed
    server_error = 2,         // the server's address cannot be resolved
    network_error = 3,        // any other network failure on the version service connection
    unknown_error = 4,        // version file, reply or record unusable
    no_update = 5,            // the newest version is not newer than the installed one
};

// The text `label` shows for a code (1 to 5); empty for any other number.
QString error_text(int code);

// The code of a failed step on the version service connection.
UpdaterError error_for_service_failure(StepStatus status);
