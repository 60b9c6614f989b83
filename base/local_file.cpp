#include "base/local_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A new, empty file beside `path` that nobody else has opened.
bool open_beside(const QString& path, QTemporaryFile& temp) {
    const QFileInfo target(path);
    temp.setFileTemplate(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                         QStringLiteral(".new-XXXXXX"));
    temp.setAutoRemove(false);
    return temp.open();
}

// A new file that a write in flight keeps beside its target lives for
// milliseconds; one older than this was left by a program killed mid-write.
constexpr qint64 stale_temp_seconds = 60;

// Removes the new files that writes of `path` killed before their rename left
// beside it (ours, and QSettings' own inside them), so they do not pile up.
void remove_stale_temps(const QString& path) {
    const QFileInfo target(path);
    const QRegularExpression temp_name(
        QStringLiteral("^%1\\.new-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$")
            .arg(QRegularExpression::escape(target.fileName())));
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-stale_temp_seconds);
    const QDir folder = target.absoluteDir();
    for (const QFileInfo& entry : folder.entryInfoList(
             {target.fileName() + QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden)) {
        if (!entry.isSymLink() && temp_name.match(entry.fileName()).hasMatch() &&
            entry.lastModified().toUTC() < stale)
            QFile::remove(entry.absoluteFilePath());
    }
}

bool sync_to_disk(QFile& file) {
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Renames `from` over `to`; a link at `to` is replaced as a name.
QString rename_over(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return QString();
    return qt_error_string(int(GetLastError()));
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return qt_error_string(errno);
    // The rename itself is kept once the directory is on disk.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return QString();
#endif
}

Checked failed(const QString& path, const QString& temp, const QString& why) {
    if (!temp.isEmpty())
        QFile::remove(temp);
    return Checked::refused(QStringLiteral("%1 cannot be written: %2").arg(path, why));
}

} // namespace

Checked write_file_replacing(const QString& path, const QByteArray& bytes) {
    remove_stale_temps(path);
    QTemporaryFile temp;
    if (!open_beside(path, temp))
        return failed(path, QString(), temp.errorString());
    const QString name = temp.fileName();
    if (temp.write(bytes) != bytes.size() || !temp.flush() || !sync_to_disk(temp))
        return failed(path, name, temp.errorString());
    temp.close();
    const QString why = rename_over(name, path);
    return why.isEmpty() ? check_holds() : failed(path, name, why);
}

Checked write_ini_replacing(const QString& path, const std::function<void(QSettings&)>& fill) {
    remove_stale_temps(path);
    QTemporaryFile temp;
    if (!open_beside(path, temp))
        return failed(path, QString(), temp.errorString());
    const QString name = temp.fileName();
    temp.close();
    {
        // QSettings writes the new file whole and flushed to disk.
        QSettings ini(name, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        fill(ini);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return failed(path, name, QStringLiteral("the new file could not be written"));
    }
    const QString why = rename_over(name, path);
    return why.isEmpty() ? check_holds() : failed(path, name, why);
}

QString small_file_problem(const QString& path, qint64 max_bytes) {
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("%1 is a symbolic link").arg(path);
    if (!file.exists())
        return QString();
    if (!file.isFile())
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (file.size() > max_bytes)
        return QStringLiteral("%1 holds %2 bytes, more than the %3 it may")
            .arg(path)
            .arg(file.size())
            .arg(max_bytes);
    return QString();
}
