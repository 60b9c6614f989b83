// Installs the log at the given path, writes a flood of one kind of record and
// returns from main, as a program ends: the flood's summary is written at exit.
//   log_exit_helper LOG_PATH
#include "base/logging.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: log_exit_helper LOG_PATH\n");
        return 2;
    }
    install_log_files({QString::fromLocal8Bit(argv[1])});
    {
        QCoreApplication app(argc, argv);
        for (int i = 0; i < 4; ++i)
            qInfo("status report of %d bytes is too short; dropped", i);
    }
    return 0;
}
