#pragma once

#include "updates/version_service.h"

#include <QString>

// Where the updater finds its peers. The defaults are the installation's:
// the version service's fixed port, and the controller in the updater's own
// directory; tests and demos point them elsewhere.
struct UpdaterSetup {
    quint16 version_service_port = ::version_service_port;
    QString program_directory; // empty: the directory of the running program
};

// The updater's process-wide start-up: the 6 s network time-out and its one
// log file, test.log, in the working directory.
void prepare_updater();
