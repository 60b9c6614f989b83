// Fetches, checks and unpacks one package with fetch_package, as the updater
// does, in the current directory (which holds settings.ini), and prints the
// seconds it took: "fetch_package <seconds>".
//   fetch_bench PACKAGE_DIRECTORY PACKAGE_FILE_NAME VERSION_CODE
#include "base/logging.h"
#include "base/network_timeout.h"
#include "updates/package_fetch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool code_ok = false;
    const qint64 code = argc == 4 ? QByteArray(argv[3]).toLongLong(&code_ok) : 0;
    if (!code_ok) {
        std::fprintf(stderr, "usage: %s PACKAGE_DIRECTORY PACKAGE_FILE_NAME VERSION_CODE\n",
                     argv[0]);
        return 2;
    }
    set_network_timeout_ms(6000);
    install_log_files({QStringLiteral("test.log")});
    QElapsedTimer clock;
    clock.start();
    FetchOptions options;
    options.version_code = code;
    const StepResult result =
        fetch_package(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), options);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    uninstall_log_files();
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return 1;
    }
    std::printf("fetch_package %.3f\n", seconds);
    return 0;
}
