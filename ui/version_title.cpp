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
    QString version_name;
    // Without a readable version file the title carries no version.
    run_guarded([&] { version_name = current_version_name(); });
    return title_for_version_name(version_name);
}
