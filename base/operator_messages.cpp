#include "base/operator_messages.h"

#include "base/guarded.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace {

QMutex presenter_mutex;
MessagePresenter current_presenter;

MessagePresenter presenter() {
    QMutexLocker lock(&presenter_mutex);
    return current_presenter;
}

} // namespace

void set_message_presenter(MessagePresenter new_presenter) {
    QMutexLocker lock(&presenter_mutex);
    current_presenter = std::move(new_presenter);
}

int present_message(MessageKind kind, const QString& text) {
    const MessagePresenter show = presenter();
    if (!show) {
        log_info(QStringLiteral("no message presenter for: %1").arg(text));
        return 0;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return show(kind, text);
    int result = 0;
    QMetaObject::invokeMethod(
        app, [&] { result = show(kind, text); }, Qt::BlockingQueuedConnection);
    return result;
}

void show_hint(const QString& text) {
    present_message(MessageKind::hint, text);
}

bool ask_question(const QString& text) {
    return present_message(MessageKind::question, text) == 1;
}
