#include "base/program_start.h"

#include "base/guarded.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString program_path(const QString& directory, const QString& program) {
#ifdef Q_OS_WIN
    const QString name = program + QStringLiteral(".exe");
#else
    const QString name = program;
#endif
    return QDir(directory).absoluteFilePath(name);
}

void start_program_beside(const QString& directory, const QString& program) {
    const QString path = program_path(directory, program);
    const QFileInfo info(path);
    if (!info.isFile())
        fail(QStringLiteral("cannot start %1: there is no such program").arg(path));
    if (!info.isExecutable())
        fail(QStringLiteral("cannot start %1: it is not executable").arg(path));
    QProcess process;
    process.setProgram(path);
    process.setArguments({});
    process.setWorkingDirectory(QDir::currentPath());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        fail(QStringLiteral("cannot start %1: %2").arg(path, process.errorString()));
    log_info(QStringLiteral("started %1 (process %2)").arg(path).arg(pid));
}
