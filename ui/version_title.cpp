#include "ui/version_title.h"

#include "base/guarded.h"
#include "updates/version_file.h"

#include <QRegularExpression>

QString title_for_version_name(const QString& version_name) {
    static const QRegularExpression pattern(QStringLiteral("update_(.*)\\.zip"));
    const QRegularExpressionMatch match = pattern.match(version_name);
    if (!match.hasMatch()) {
        log_info(QStringLiteral("no version in version name '%1'").arg(version_name));
        return QStringLiteral("Rozovoreziz");
    }
    return QStringLiteral("Rozovoreziz %1").arg(match.captured(1));
}

QString version_title() {
    // Without a readable version file the title carries no version.
    const CurrentVersionName current = current_version_name();
    if (!current.result.ok())
        log_info(current.result.message);
    return title_for_version_name(current.name);
}
