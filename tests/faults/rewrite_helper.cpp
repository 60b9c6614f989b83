// Rewrites a software version file with a new record, as the updater does
// after an installed version, optionally under a file size limit that makes
// every write past it fail (a disk that fills up). Exits 0 when the rewrite
// succeeded, 3 when it failed (the reason on stderr).
//   rewrite_helper PATH [LIMIT_BYTES]
#include "base/guarded.h"
#include "updates/version_file.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: rewrite_helper PATH [LIMIT_BYTES]\n");
        return 2;
    }
    if (argc == 3) {
        // A full disk fails the write; the limit would otherwise also kill.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = std::strtoull(argv[2], nullptr, 10);
        const rlimit bound{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0) {
            std::perror("setrlimit");
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    const VersionRecord record(QStringList{"0105", "update_1.0.5.zip", "2024-06-05",
                                           "fixes for 105 " + QString(400, QLatin1Char('x')),
                                           "/software/x64", "1.0.5", "4096"});
    const StepResult rewritten =
        rewrite_version_file(QString::fromLocal8Bit(argv[1]), VersionFileKind::software, record);
    if (!rewritten.ok())
        log_info(rewritten.message);
    return rewritten.ok() ? 0 : 3;
}
