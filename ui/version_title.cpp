#include "ui/version_title.h"

#include "base/guarded.h"

#include <QDomDocument>
#include <QFile>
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
    QFile file(QStringLiteral("./version_info/current_version.xml"));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
        log_info(QStringLiteral("cannot read ./version_info/current_version.xml"));
        return QStringLiteral("Rozovoreziz");
    }
    const QDomElement element =
        document.documentElement().elementsByTagName(QStringLiteral("version_name")).item(0).toElement();
    const QDomNode first = element.firstChild();
    return title_for_version_name(first.isText() ? first.nodeValue() : QString());
}
