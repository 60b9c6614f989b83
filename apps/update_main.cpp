// The updater's entry point: time-out and log file, the window, event loop.
#include "apps/version_service_port.h"
#include "updater/download_window.h"
#include "updater/updater_setup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    prepare_updater();
    QApplication app(argc, argv);
    UpdaterSetup setup;
    setup.version_service_port = version_service_port_from_environment();
    download window(setup);
    window.show();
    return app.exec();
}
