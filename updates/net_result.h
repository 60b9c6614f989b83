#pragma once

#include <QString>

// How a step that touches the network or the disk ended. The updater maps
// the failure kinds to its error codes, so they stay apart.
enum class NetStatus {
    ok,
    timed_out,      // a blocking step exceeded the network time-out
    host_not_found, // the server's name could not be resolved
    network_error,  // refused, reset, unreachable and any other socket error
    bad_reply,      // the peer answered something unusable, or closed at once
    local_error,    // the disk, or a check of what arrived, refused the step
};

// The outcome of one step that touches the network or the disk: its kind
// and, on failure, what went wrong.
struct NetResult {
    NetStatus status = NetStatus::ok;
    QString message;

    // True when the step succeeded.
    bool ok() const { return status == NetStatus::ok; }
    // A successful outcome.
    static NetResult success() { return {}; }
    // A failed outcome of the given kind.
    static NetResult failure(NetStatus status, const QString& message) { return {status, message}; }
};

// A short name of the kind, for log lines ("timed out", "host not found", ...).
QString net_status_name(NetStatus status);

// The text with every occurrence of `secret` replaced by "***", for texts a
// peer sent that go into a log line; unchanged when the secret is empty.
QString redact_secret(QString text, const QString& secret);
