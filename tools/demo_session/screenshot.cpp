#include "screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

void save_shot(QWidget* widget, const QString& dir, const QString& name) {
    if (dir.isEmpty())
        return;
    const QString path = QDir(dir).absoluteFilePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    QTextStream(stdout) << "screenshot: " << path << Qt::endl;
}
