#pragma once

#include "updates/version_service.h"

#include <QtGlobal>

// The version service's port: the fixed one, unless ROZO_VERSION_SERVICE_PORT
// names another (a demo or test server that cannot take the fixed port).
inline quint16 version_service_port_from_environment() {
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("ROZO_VERSION_SERVICE_PORT", &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : version_service_port;
}
