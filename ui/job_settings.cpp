#include "ui/job_settings.h"

#include <QMutexLocker>

QString JobSettings::down_height() const {
    QMutexLocker lock(&mutex);
    return down_height_text;
}

QString JobSettings::spacing() const {
    QMutexLocker lock(&mutex);
    return spacing_text;
}

void JobSettings::set_down_height(const QString& text) {
    QMutexLocker lock(&mutex);
    down_height_text = text;
}

void JobSettings::set_spacing(const QString& text) {
    QMutexLocker lock(&mutex);
    spacing_text = text;
}
