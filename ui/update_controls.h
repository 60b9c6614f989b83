#pragma once

#include "updates/version_service.h"

#include <QString>

// Where the controller's software checks find their peers. The defaults are
// the installation's: the version service's fixed port and the updater in
// the controller's own directory.
struct SoftwareUpdateSetup {
    quint16 version_service_port = ::version_service_port;
    QString program_directory; // empty: the directory of the running program
};
