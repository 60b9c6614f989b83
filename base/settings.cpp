#include "base/settings.h"

#include "base/guarded.h"
#include "base/logging.h"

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

namespace {

// The stored value as text; false when reading it throws.
bool read_text(const QSettings& ini, const QString& key, QString& text) {
    return run_guarded([&] {
        const QVariant stored = ini.value(key);
        text = stored.type() == QVariant::StringList ? stored.toStringList().join(QLatin1Char(','))
                                                     : stored.toString();
    });
}

QString file_name(const QSettings& ini) {
    return QFileInfo(ini.fileName()).fileName();
}

} // namespace

QString text_setting(const QSettings& ini, const QString& key,
                     std::vector<RefusedSetting>& refused) {
    QString text;
    if (read_text(ini, key, text))
        return text;
    RefusedSetting refusal;
    refusal.key = key;
    refusal.readable = false;
    refusal.ranged = false;
    refused.push_back(refusal);
    log_info(QStringLiteral("%1 in %2 cannot be read; it is not used").arg(key, file_name(ini)));
    return QString();
}

qint64 ranged_integer(const QSettings& ini, const QString& key, qint64 low, qint64 high,
                      qint64 fallback, std::vector<RefusedSetting>& refused) {
    QString text;
    const bool read = read_text(ini, key, text);
    text = text.trimmed();
    if (read && text.isEmpty())
        return fallback;
    bool whole = false;
    const qint64 value = text.toLongLong(&whole);
    if (read && whole && value >= low && value <= high)
        return value;
    RefusedSetting refusal;
    refusal.key = key;
    refusal.value = read ? bounded_quote(text, 40) : QString();
    refusal.readable = read;
    refusal.low = low;
    refusal.high = high;
    refusal.used = fallback;
    refused.push_back(refusal);
    const QString shown =
        read ? QStringLiteral("=") + refusal.value : QStringLiteral(" (unreadable)");
    log_info(QStringLiteral("%1%2 in %3 is no whole number from %4 to %5; %6 is used")
                 .arg(key, shown, file_name(ini))
                 .arg(low)
                 .arg(high)
                 .arg(fallback));
    return fallback;
}

Settings load_settings(const QString& path) {
    Settings settings;
    if (!QFileInfo::exists(path))
        return settings;
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    std::vector<RefusedSetting>& refused = settings.refused;
    settings.host_ip = text_setting(ini, QStringLiteral("update/hostIp"), refused).trimmed();
    settings.host_port =
        int(ranged_integer(ini, QStringLiteral("update/hostPort"), 1, 65535, 21, refused));
    settings.ftp_user_name = text_setting(ini, QStringLiteral("update/ftpUserName"), refused);
    // At most 2^40 MiB, so that the limit in bytes stays far from overflowing.
    settings.max_package_mib = ranged_integer(ini, QStringLiteral("update/maxPackageMiB"), 1,
                                              qint64(1) << 40, 512, refused);
    // Four times the package's bound unless set: an archive compresses, but not without end.
    settings.max_unpacked_mib =
        ranged_integer(ini, QStringLiteral("update/maxUnpackedMiB"), 1, qint64(1) << 40,
                       4 * settings.max_package_mib, refused);
    const bool writable_by_others = permits_others(path, QFile::WriteGroup | QFile::WriteOther);
    const QString password = text_setting(ini, QStringLiteral("update/ftpPassward"), refused);
    const QString key =
        text_setting(ini, QStringLiteral("update/packagePublicKey"), refused).trimmed();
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
    // QSettings splits a comma-separated value into a list, joined again here.
    for (const QString& port_name :
         text_setting(ini, QStringLiteral("serial/extraPorts"), refused).split(QLatin1Char(','))) {
        if (!port_name.trimmed().isEmpty())
            settings.extra_ports << port_name.trimmed();
    }
    const QString points = text_setting(ini, QStringLiteral("brush/points"), refused);
    if (!points.isEmpty())
        settings.brush_points = points.split(QLatin1Char(','));
    settings.depth_margin = int(
        ranged_integer(ini, QStringLiteral("brush/depthMargin"), 0, max_depth_margin, 2, refused));
    const auto text = [&](const char* key) {
        return text_setting(ini, QLatin1String(key), refused);
    };
    settings.ink_capacity = text("brush/inkCapacity");
    settings.ink_use = text("brush/inkUse");
    settings.ink_dry_below = text("brush/inkDryBelow");
    settings.brush_lag = text("brush/lag");
    const QString density = text("brush/inkDensity");
    settings.ink_density =
        density.trimmed().isEmpty() ? QStringList{} : density.split(QLatin1Char(','));
    settings.max_characters = int(ranged_integer(ini, QStringLiteral("writing/maxCharacters"), 1,
                                                 max_line_characters, 9, refused));
    return settings;
}
