#pragma once

// The [fleet] settings of settings.ini:
//   server=host:port   the Redis server holding the orders; no fleet when empty
//   name=              this arm's name in the fleet (letters, digits, - _ .)
//   password=          the server's password; empty for none
//   tls=               true asks for TLS, which this build cannot give: refused
//   claimAfterSeconds= how long an order may sit on a silent arm before another takes it

#include "base/parsed.h"
#include "fleet/redis_link.h"

#include <QString>

#include <chrono>

struct FleetSettings {
    bool configured = false; // server= is set
    RedisEndpoint endpoint;
    QString name;
    std::chrono::milliseconds claim_after{std::chrono::seconds(30)};
    QString refusal;        // the settings cannot be used, and why (never quoting the password)
    QString password_issue; // the password was not taken, and why
};

// The [fleet] group of the INI file at `path`.
FleetSettings load_fleet_settings(const QString& path = QStringLiteral("settings.ini"));

// "host:port" split; refused when either part is missing or the port is not 1-65535.
Parsed<RedisEndpoint> parse_server(const QString& text);
