#pragma once

#include "updates/step_result.h"
#include "updates/version_record.h"

#include <QString>

#include <memory>
#include <optional>

class QTcpSocket;

// The version service's fixed TCP port.
constexpr quint16 version_service_port = 10086;

// One TCP connection to the version service. Every blocking step (connect,
// send, receive) gives up after network_timeout_ms(). A connection belongs to
// the thread that opened it.
class VersionServiceConnection {
public:
    VersionServiceConnection();
    ~VersionServiceConnection();
    VersionServiceConnection(const VersionServiceConnection&) = delete;
    VersionServiceConnection& operator=(const VersionServiceConnection&) = delete;

    // Connects to the service on `host` (a name or an address).
    StepResult open(const QString& host, quint16 port = version_service_port);
    // Sends the keyword and "\n", then reads the reply, which may come in
    // pieces: up to the time-out for its first bytes, then until no byte has
    // come for 0.2 s, 1024 bytes are read or the service closes (a reply still
    // arriving when the time-out ends fails as timed out), and parses it. With
    // no keyword nothing is sent and the receive waits for the time-out, so
    // the query fails as timed out.
    VersionReply request(const std::optional<QString>& keyword);
    // Closes the connection; harmless when it is not open.
    void close();
    // Whether the connection is open.
    bool is_open() const;

private:
    std::unique_ptr<QTcpSocket> socket_;
    QString host_;
};

// A one-shot query, as the controller makes them: open, one request, close.
VersionReply query_version(const QString& host, const std::optional<QString>& keyword,
                           quint16 port = version_service_port);
