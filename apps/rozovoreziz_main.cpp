// The controller's entry point: logging, machine state, main window, event loop.
#include "apps/version_service_port.h"
#include "base/guarded.h"
#include "base/logging.h"
#include "base/network_timeout.h"
#include "base/program_start.h"
#include "link/arm_state.h"
#include "ui/main_window.h"
#include "ui/popout.h"
#include "updates/install_transaction.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QToolTip>

int main(int argc, char* argv[]) {
    // The installation's files lie beside the program, whatever folder started it.
    const QString not_entered = enter_own_directory();
    set_network_timeout_ms(controller_network_timeout_ms);
    install_log_files({QStringLiteral("test.log"), QStringLiteral("error.log")});
    if (!not_entered.isEmpty())
        log_info(not_entered);
    // Before anything reads the installation: finish or undo an install cut short.
    recover_install(QDir::currentPath());
    arm_state().reset();

    QApplication app(argc, argv);
    QToolTip::setFont(QFont(QStringLiteral("黑体"), 10));
    install_dialog_presenter();
    MainWindow window;
    window.software_update.version_service_port = version_service_port_from_environment();
    window.show();
    return app.exec();
}
