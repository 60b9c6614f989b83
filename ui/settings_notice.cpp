// The settings of settings.ini that were refused (out of range, no whole
// number), named to the operator once the window runs.
#include "ui/main_window.h"

#include "base/operator_messages.h"
#include "base/settings.h"

#include <QStringList>
#include <QTimer>

void MainWindow::tell_refused_settings() {
    const std::vector<RefusedSetting> refused = load_settings().refused;
    if (refused.empty())
        return;
    QStringList lines;
    for (const RefusedSetting& setting : refused) {
        const QString section = setting.key.section(QLatin1Char('/'), 0, 0);
        const QString name = setting.key.section(QLatin1Char('/'), 1);
        lines << QStringLiteral("[%1] %2=%3（须为%4到%5的整数），现用%6")
                     .arg(section, name, setting.value)
                     .arg(setting.low)
                     .arg(setting.high)
                     .arg(setting.used);
    }
    const QString text =
        QStringLiteral("settings.ini 中这些设置不可用：\n") + lines.join(QLatin1Char('\n'));
    QTimer::singleShot(0, this, [text] { show_hint(text); });
}
