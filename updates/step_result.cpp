#include "updates/step_result.h"

QString step_status_name(StepStatus status) {
    switch (status) {
    case StepStatus::ok:
        return QStringLiteral("ok");
    case StepStatus::timed_out:
        return QStringLiteral("timed out");
    case StepStatus::host_not_found:
        return QStringLiteral("host not found");
    case StepStatus::network_error:
        return QStringLiteral("network error");
    case StepStatus::bad_reply:
        return QStringLiteral("unusable reply");
    case StepStatus::local_error:
        return QStringLiteral("refused here");
    }
    return QStringLiteral("unknown");
}

QString redact_secret(QString text, const QString& secret) {
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}
