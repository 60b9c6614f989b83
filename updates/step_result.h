#pragma once

#include <QString>

// How a step that touches the network or the disk ended. The updater maps
// the failure kinds to its error codes, so they stay apart.
enum class StepStatus {
    ok,
    timed_out,      // a blocking step exceeded the network time-out
    host_not_found, // the server's name could not be resolved
    network_error,  // refused, reset, unreachable and any other socket error
    bad_reply,      // the peer answered something unusable, or closed at once
    local_error,    // the disk, or a check of what arrived, refused the step
};

// The outcome of one step that touches the network or the disk: its kind
// and, on failure, what went wrong.
struct StepResult {
    StepStatus status = StepStatus::ok;
    QString message;

    // True when the step succeeded.
    bool ok() const { return status == StepStatus::ok; }
    // A successful outcome.
    static StepResult success() { return {}; }
    // A failed outcome of the given kind.
    static StepResult failure(StepStatus status, const QString& message) {
        return {status, message};
    }
};

// A short name of the kind, for log lines ("timed out", "host not found", ...).
QString step_status_name(StepStatus status);

// The text with every occurrence of `secret` replaced by "***", for texts a
// peer sent that go into a log line; unchanged when the secret is empty.
QString redact_secret(QString text, const QString& secret);
