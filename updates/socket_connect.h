#pragma once

#include "updates/step_result.h"

#include <QDeadlineTimer>
#include <QString>

class QTcpSocket;

// Connects a socket to host:port, resolving a host name first; the lookup
// and the connect together give up at the deadline.
StepResult connect_socket(QTcpSocket& socket, const QString& host, quint16 port,
                          QDeadlineTimer deadline);

// The kind of a socket's last error: time-out, host not found or other.
StepStatus socket_error_kind(const QTcpSocket& socket);
