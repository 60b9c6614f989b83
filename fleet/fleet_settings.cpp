#include "fleet/fleet_settings.h"

#include "base/settings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

Parsed<RedisEndpoint> parse_server(const QString& text) {
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon < 0 ? 0 : t.mid(colon + 1).toInt(&ok);
    if (colon <= 0 || !ok || port < 1 || port > 65535)
        return Parsed<RedisEndpoint>::refused(
            QStringLiteral("[fleet] server=%1 is not host:port").arg(t));
    RedisEndpoint e;
    e.host = t.left(colon);
    if (e.host.startsWith(QLatin1Char('[')) && e.host.endsWith(QLatin1Char(']')))
        e.host = e.host.mid(1, e.host.size() - 2);
    e.port = static_cast<quint16>(port);
    return e;
}

FleetSettings load_fleet_settings(const QString& path) {
    FleetSettings s;
    if (!QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    // Through the guarded reader: a value QSettings cannot read refuses the
    // fleet's settings instead of ending the program (Qt then refuses the
    // whole section, so one message serves every key).
    std::vector<RefusedSetting> refused;
    const auto text = [&](const char* key) {
        return text_setting(ini, QString::fromLatin1(key), refused);
    };
    const QString server = text("fleet/server").trimmed();
    if (server.isEmpty() && refused.empty())
        return s;
    s.configured = true;
    if (!refused.empty()) {
        s.refusal = QStringLiteral("[fleet] holds a value that cannot be read");
        return s;
    }
    const Parsed<RedisEndpoint> endpoint = parse_server(server);
    if (!endpoint) {
        s.refusal = endpoint.error();
        return s;
    }
    s.endpoint = *endpoint;
    s.name = text("fleet/name").trimmed();
    if (!refused.empty()) {
        s.refusal = QStringLiteral("[fleet] holds a value that cannot be read");
        return s;
    }
    static const QRegularExpression name_rule(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    if (!name_rule.match(s.name).hasMatch()) {
        s.refusal = QStringLiteral("[fleet] name=%1 is not a name of 1 to 64 letters, digits, "
                                   "'-', '_' or '.'")
                        .arg(s.name.left(80));
        return s;
    }
    const QString tls = text("fleet/tls").trimmed().toLower();
    if (tls == QLatin1String("true") || tls == QLatin1String("1") || tls == QLatin1String("yes")) {
        s.refusal =
            QStringLiteral("[fleet] tls is asked for, but this build's Redis client has "
                           "no TLS; reach the server through a TLS tunnel or leave tls out");
        return s;
    }
    const QString claim_text = text("fleet/claimAfterSeconds").trimmed();
    bool ok = claim_text.isEmpty();
    const double claim = claim_text.isEmpty() ? 30 : claim_text.toDouble(&ok);
    if (ok && claim >= 0.1 && claim <= 3600)
        s.claim_after = std::chrono::milliseconds(static_cast<long long>(claim * 1000));
    const QString password = text("fleet/password");
    if (!refused.empty()) {
        s.refusal = QStringLiteral("[fleet] holds a value that cannot be read");
        return s;
    }
    if (!password.isEmpty() &&
        (QFileInfo(path).permissions() &
         (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)))
        s.password_issue = QStringLiteral("%1 holds the fleet password and can be read or changed "
                                          "by group or others; restrict its permissions "
                                          "(chmod 600) to use it")
                               .arg(path);
    else
        s.endpoint.password = password;
    return s;
}
