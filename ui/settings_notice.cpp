// The settings of settings.ini that were refused (a value that cannot be read,
// a whole number out of range or none), named to the operator once the window
// runs.
#include "ui/settings_notice.h"

#include "base/operator_messages.h"
#include "base/settings.h"

#include <QStringList>
#include <QTimer>

void tell_refused_settings(QObject* context) {
    const std::vector<RefusedSetting> refused = load_settings().refused;
    if (refused.empty())
        return;
    QStringList lines, unreadable_sections;
    for (const RefusedSetting& setting : refused) {
        const QString section = setting.key.section(QLatin1Char('/'), 0, 0);
        if (!setting.readable) {
            // One malformed value makes QSettings refuse its whole section.
            if (!unreadable_sections.contains(section)) {
                unreadable_sections << section;
                lines << QStringLiteral("[%1] 中有无法读取的值（这一节不用）").arg(section);
            }
            continue;
        }
        // The key without its section: the message box is small.
        lines << QStringLiteral("%1=%2（应为%3–%4，用%5）")
                     .arg(setting.key.section(QLatin1Char('/'), 1), setting.value)
                     .arg(setting.low)
                     .arg(setting.high)
                     .arg(setting.used);
    }
    const QString text = QStringLiteral("settings.ini 中这些设置不可用，已改用默认值：\n") +
                         lines.join(QLatin1Char('\n'));
    QTimer::singleShot(0, context, [text] { show_hint(text); });
}
