#pragma once

#include "updater/error_codes.h"

#include <QString>

// How the updater's run, or one step of it, ended: carrying on, stopped by
// the operator, or failed with an error code and the log line that says why.
struct RunResult {
    enum class Ending { carried_on, stopped, failed };

    Ending ending = Ending::carried_on;
    UpdaterError code = UpdaterError::unknown_error;
    // The one log line a failure leaves; empty when the step logged it itself.
    QString text;

    // True when the run goes on.
    bool ok() const { return ending == Ending::carried_on; }
    // The step succeeded.
    static RunResult carry_on() { return {}; }
    // The operator asked the run to stop.
    static RunResult stopped() { return {Ending::stopped, UpdaterError::unknown_error, {}}; }
    // The run ends with `code`, logging `text` unless it is empty.
    static RunResult failed(UpdaterError code, const QString& text) {
        return {Ending::failed, code, text};
    }
};
