#include "base/program_start.h"

#include "base/guarded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

QString own_program_directory() {
    QString path;
#ifdef Q_OS_WIN
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size())
        path = QString::fromWCharArray(buffer.data(), static_cast<int>(length));
#else
    path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).absolutePath();
}

QString enter_own_directory() {
    const QString directory = own_program_directory();
    if (directory.isEmpty())
        return QStringLiteral("the program's own folder is unknown; working in %1")
            .arg(QDir::currentPath());
    if (!QDir::setCurrent(directory))
        return QStringLiteral("cannot work in the program's folder %1; working in %2")
            .arg(directory, QDir::currentPath());
    return QString();
}
