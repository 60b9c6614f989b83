#include "base/settings.h"

#include "base/guarded.h"

#include <QFileInfo>
#include <QSettings>

namespace {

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
    const bool writable_by_others = permits_others(path, QFile::WriteGroup | QFile::WriteOther);
    const QString password = ini.value(QStringLiteral("update/ftpPassward")).toString();
    if (!password.isEmpty() && writable_by_others) {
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
    const QString key = ini.value(QStringLiteral("update/packagePublicKey")).toString().trimmed();
    if (!key.isEmpty() && writable_by_others) {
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
    return settings;
}
