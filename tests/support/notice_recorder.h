#pragma once

// Records the link's typed notices as they are reported, on whichever thread,
// by name (the enumerator's), in order.
#include "link/link_notices.h"

#include <QMetaObject>
#include <QMutex>
#include <QStringList>

class NoticeRecorder {
public:
    NoticeRecorder();
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    QStringList names() const;

    static QString name(LinkNotice notice);

private:
    mutable QMutex mutex;
    QStringList seen;
    QMetaObject::Connection connection;
};
