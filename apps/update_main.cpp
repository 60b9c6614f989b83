// The updater's entry point: time-out and log file, the window, event loop.
#include "apps/version_service_port.h"
#include "base/guarded.h"
#include "base/program_start.h"
#include "updater/download_window.h"
#include "updater/updater_setup.h"
#include "updates/install_transaction.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    // The installation's files lie beside the program, whatever folder started it.
    const QString not_entered = enter_own_directory();
    prepare_updater();
    if (!not_entered.isEmpty())
        log_info(not_entered);
    // Before anything reads the installation: finish or undo an install cut short.
    recover_install(QDir::currentPath());
    QApplication app(argc, argv);
    UpdaterSetup setup;
    setup.version_service_port = version_service_port_from_environment();
    download window(setup);
    window.show();
    return app.exec();
}
