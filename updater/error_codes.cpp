#include "updater/error_codes.h"

QString error_text(int code) {
    // The leading blanks are part of the texts.
    switch (code) {
    case int(UpdaterError::connection_timed_out):
        return QStringLiteral("    连接超时");
    case int(UpdaterError::server_error):
        return QStringLiteral("    服务器异常");
    case int(UpdaterError::network_error):
        return QStringLiteral("    网络异常");
    case int(UpdaterError::unknown_error):
        return QStringLiteral("   发生未知异常");
    case int(UpdaterError::no_update):
        return QStringLiteral("    暂无更新");
    default:
        return QString();
    }
}

UpdaterError error_for_service_failure(StepStatus status) {
    switch (status) {
    case StepStatus::timed_out:
        return UpdaterError::connection_timed_out;
    case StepStatus::host_not_found:
        return UpdaterError::server_error;
    case StepStatus::network_error:
        return UpdaterError::network_error;
    case StepStatus::ok:
    case StepStatus::bad_reply:
    case StepStatus::local_error:
        break;
    }
    return UpdaterError::unknown_error;
}
