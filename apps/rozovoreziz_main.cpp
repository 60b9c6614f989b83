// The controller's entry point: logging, machine state, main window, event loop.
#include "apps/version_service_port.h"
#include "base/guarded.h"
#include "base/logging.h"
#include "base/network_timeout.h"
#include "base/program_start.h"
#include "images/fit_brush_command.h"
#include "link/arm_state.h"
#include "ui/main_window.h"
#include "ui/orders_headless.h"
#include "ui/popout.h"
#include "updates/install_transaction.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QToolTip>

int main(int argc, char* argv[]) {
    // For scripts: the brush curve from a photo of the test pattern, no window.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--fit-brush"))
        return fit_brush_command(QString::fromLocal8Bit(argv[2]), stdout, stderr);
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
    // --serve-orders PORT [--journal FILE]: an arm of orders without a screen.
    const QStringList args = QCoreApplication::arguments();
    const int serve_at = args.indexOf(QStringLiteral("--serve-orders"));
    const int journal_at = args.indexOf(QStringLiteral("--journal"));
    QToolTip::setFont(QFont(QStringLiteral("黑体"), 10));
    install_dialog_presenter();
    MainWindow window;
    window.software_update.version_service_port = version_service_port_from_environment();
    if (journal_at > 0 && journal_at + 1 < args.size())
        window.orders().journal = args[journal_at + 1];
    if (serve_at > 0 && serve_at + 1 < args.size())
        serve_orders_headless(window, args[serve_at + 1]);
    else
        window.show();
    return app.exec();
}
