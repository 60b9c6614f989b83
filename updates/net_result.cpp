#include "updates/net_result.h"

QString net_status_name(NetStatus status) {
    switch (status) {
    case NetStatus::ok:
        return QStringLiteral("ok");
    case NetStatus::timed_out:
        return QStringLiteral("timed out");
    case NetStatus::host_not_found:
        return QStringLiteral("host not found");
    case NetStatus::network_error:
        return QStringLiteral("network error");
    case NetStatus::bad_reply:
        return QStringLiteral("unusable reply");
    case NetStatus::local_error:
        return QStringLiteral("refused here");
    }
    return QStringLiteral("unknown");
}

QString redact_secret(QString text, const QString& secret) {
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}
