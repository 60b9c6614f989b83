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
        // The key without its section: the message box is small.
        lines << QStringLiteral("%1=%2（应为%3–%4，用%5）")
                     .arg(setting.key.section(QLatin1Char('/'), 1), setting.value)
                     .arg(setting.low)
                     .arg(setting.high)
                     .arg(setting.used);
    }
    const QString text = QStringLiteral("settings.ini 中这些设置不可用，已改用默认值：\n") +
                         lines.join(QLatin1Char('\n'));
    QTimer::singleShot(0, this, [text] { show_hint(text); });
}
