#include "base/settings.h"

#include "base/guarded.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Why the file cannot be trusted with the password and the key, or empty: on
// POSIX systems only a regular file (not a link to one) owned by the user
// running the program, in a directory that neither group nor others can
// change, is ours alone. Anyone else could replace or rewrite it.
QString ownership_issue(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return QString();
#else
    struct stat file {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return QStringLiteral("%1 cannot be examined").arg(path);
    if (S_ISLNK(file.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(path);
    if (!S_ISREG(file.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (file.st_uid != ::geteuid()) {
        return QStringLiteral("%1 is owned by user %2, not by the user running the program (%3)")
            .arg(path)
            .arg(file.st_uid)
            .arg(::geteuid());
    }
    const QString directory = QFileInfo(path).absolutePath();
    struct stat folder {};
    if (::stat(QFile::encodeName(directory).constData(), &folder) != 0)
        return QStringLiteral("its directory %1 cannot be examined").arg(directory);
    if (folder.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("its directory %1 can be changed by group or others").arg(directory);
    return QString();
#endif
}

// Like .netrc: a password that others can read is not used, and nothing that
// others could have changed is trusted.
bool permits_others(const QString& path, QFile::Permissions bits) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(bits);
    return false;
#else
    return QFileInfo(path).permissions() & bits;
#endif
}

} // namespace

Settings load_settings(const QString& path) {
    Settings settings;
    if (!QFileInfo::exists(path))
        return settings;
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    settings.host_ip = ini.value(QStringLiteral("update/hostIp")).toString().trimmed();
    bool port_ok = false;
    const int port = ini.value(QStringLiteral("update/hostPort"), 21).toInt(&port_ok);
    settings.host_port = port_ok && port > 0 && port < 65536 ? port : 21;
    settings.ftp_user_name = ini.value(QStringLiteral("update/ftpUserName")).toString();
    bool cap_ok = false;
    const qint64 cap = ini.value(QStringLiteral("update/maxPackageMiB"), 512).toLongLong(&cap_ok);
    // At most 2^40 MiB, so that the limit in bytes stays far from overflowing.
    settings.max_package_mib = cap_ok && cap > 0 && cap <= (qint64(1) << 40) ? cap : 512;
    const bool writable_by_others = permits_others(path, QFile::WriteGroup | QFile::WriteOther);
    const QString password = ini.value(QStringLiteral("update/ftpPassward")).toString();
    const QString key = ini.value(QStringLiteral("update/packagePublicKey")).toString().trimmed();
    const QString not_ours =
        password.isEmpty() && key.isEmpty() ? QString() : ownership_issue(path);
    if (!password.isEmpty() && !not_ours.isEmpty()) {
        settings.password_issue =
            QStringLiteral("the FTP password in %1 is not used: %2; keep the file a regular file "
                           "of this user's, in a directory only this user can change, with "
                           "chmod 600")
                .arg(path, not_ours);
    } else if (!password.isEmpty() && writable_by_others) {
        settings.password_issue =
            QStringLiteral("%1 holds the FTP password and can be changed by group or others; "
                           "restrict its permissions (chmod 600) to use it")
                .arg(path);
    } else if (!password.isEmpty() && permits_others(path, QFile::ReadGroup | QFile::ReadOther)) {
        settings.password_issue =
            QStringLiteral("%1 holds the FTP password and can be read by group or others; "
                           "restrict its permissions (chmod 600) to use it")
                .arg(path);
    } else {
        settings.ftp_password = password;
    }
    if (!key.isEmpty() && !not_ours.isEmpty()) {
        settings.public_key_issue =
            QStringLiteral("the package public key (packagePublicKey) in %1 is not trusted: %2")
                .arg(path, not_ours);
    } else if (!key.isEmpty() && writable_by_others) {
        // Whoever can change the key can sign packages that we would install.
        settings.public_key_issue =
            QStringLiteral("%1 can be changed by group or others, so its package public key "
                           "(packagePublicKey) is not trusted; restrict its permissions "
                           "(chmod 600)")
                .arg(path);
    } else {
        settings.package_public_key = key;
    }
    // A malformed stored value (a list claiming billions of entries) throws
    // while it is read; the other settings stay usable.
    const bool ports_read = run_guarded([&] {
        // QSettings splits a comma-separated value into a list itself.
        const QVariant ports = ini.value(QStringLiteral("serial/extraPorts"));
        const QStringList raw = ports.type() == QVariant::StringList
                                    ? ports.toStringList()
                                    : ports.toString().split(QLatin1Char(','));
        for (const QString& port_name : raw) {
            if (!port_name.trimmed().isEmpty())
                settings.extra_ports << port_name.trimmed();
        }
    });
    if (!ports_read) {
        settings.extra_ports.clear();
        log_info(QStringLiteral("[serial] extraPorts in %1 cannot be read; no extra ports listed")
                     .arg(path));
    }
    run_guarded([&] {
        const QVariant points = ini.value(QStringLiteral("brush/points"));
        settings.brush_points = points.type() == QVariant::StringList
                                    ? points.toStringList()
                                    : points.toString().split(QLatin1Char(','));
    });
    bool count_ok = false;
    const int most = ini.value(QStringLiteral("writing/maxCharacters"), 9).toInt(&count_ok);
    if (count_ok && most >= 1)
        settings.max_characters = most;
    else
        log_info(QStringLiteral("[writing] maxCharacters in %1 is no whole number from 1; 9 it is")
                     .arg(path));
    return settings;
}
