#include "tests/support/notice_recorder.h"

#include <QMutexLocker>

NoticeRecorder::NoticeRecorder() {
    connection = QObject::connect(
        &link_notices(), &LinkNotices::notice, &link_notices(),
        [this](int notice) {
            QMutexLocker lock(&mutex);
            seen << name(static_cast<LinkNotice>(notice));
        },
        Qt::DirectConnection);
}

NoticeRecorder::~NoticeRecorder() {
    QObject::disconnect(connection);
}

QStringList NoticeRecorder::names() const {
    QMutexLocker lock(&mutex);
    return seen;
}

QString NoticeRecorder::name(LinkNotice notice) {
    switch (notice) {
    case LinkNotice::packet_value_out_of_range:
        return QStringLiteral("packet value out of range");
    case LinkNotice::table_position_out_of_range:
        return QStringLiteral("table position out of range");
    case LinkNotice::table_position_invalid:
        return QStringLiteral("table position invalid");
    }
    return QString();
}
