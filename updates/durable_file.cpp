#include "updates/durable_file.h"

#include "updates/file_replace.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

StepResult sync_path(const QString& path, bool directory) {
#ifdef Q_OS_WIN
    if (directory)
        return StepResult::success(); // NTFS orders its metadata itself
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return StepResult::failure(StepStatus::local_error,
                                   QStringLiteral("cannot open %1 to flush it: %2")
                                       .arg(path, qt_error_string(int(GetLastError()))));
    const bool flushed = FlushFileBuffers(handle);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!flushed)
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot flush %1: %2").arg(path, qt_error_string(int(error))));
    return StepResult::success();
#else
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot open %1 to flush it: %2").arg(path, qt_error_string(errno)));
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot flush %1: %2").arg(path, qt_error_string(error)));
    return StepResult::success();
#endif
}

} // namespace

StepResult sync_file(const QString& path) {
    return sync_path(path, false);
}

StepResult sync_files(const QString& directory, const QStringList& files) {
#ifdef Q_OS_LINUX
    Q_UNUSED(files)
    const int fd = ::open(QFile::encodeName(directory).constData(),
                          O_DIRECTORY | O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return StepResult::failure(StepStatus::local_error,
                                   QStringLiteral("cannot open %1 to flush it: %2")
                                       .arg(directory, qt_error_string(errno)));
    const int synced = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return StepResult::failure(StepStatus::local_error,
                                   QStringLiteral("cannot flush the files in %1: %2")
                                       .arg(directory, qt_error_string(error)));
    return StepResult::success();
#else
    for (const QString& file : files) {
        const StepResult synced = sync_file(directory + QLatin1Char('/') + file);
        if (!synced.ok())
            return synced;
    }
    return StepResult::success();
#endif
}

StepResult sync_directory(const QString& path) {
    return sync_path(path, true);
}

StepResult write_file_durably(const QString& path, const QByteArray& bytes) {
    const QString fresh = path + QLatin1String(".new");
    QFile::remove(fresh); // a link there goes, never its target
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot create %1: %2").arg(fresh, file.errorString()));
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString reason = file.errorString();
    file.close();
    StepResult result =
        written ? sync_file(fresh)
                : StepResult::failure(StepStatus::local_error,
                                      QStringLiteral("cannot write %1: %2").arg(fresh, reason));
    if (result.ok())
        result = replace_file(fresh, path);
    if (!result.ok()) {
        QFile::remove(fresh);
        return result;
    }
    return sync_directory(QFileInfo(path).absolutePath());
}
