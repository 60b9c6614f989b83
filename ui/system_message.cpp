#include "ui/system_message.h"

#include "base/guarded.h"
#include "base/polling_wait.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <QTextCodec>
#include <windows.h>
#endif

using namespace std::chrono_literals;

namespace {

// How often a waiting worker looks whether its message has been closed.
constexpr std::chrono::milliseconds close_check_period = 50ms;

QMutex shower_mutex;
SystemMessageShower installed_shower;

SystemMessageShower current_shower() {
    QMutexLocker lock(&shower_mutex);
    return installed_shower;
}

#ifdef Q_OS_WIN
// Closes one window of the thread that shows a message box: the box answers OK.
BOOL CALLBACK close_thread_window(HWND window, LPARAM) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

QByteArray gbk(const QString& text) {
    QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec ? codec->fromUnicode(text) : text.toLocal8Bit();
}
#else
// A window of our own where the system has no owner-less box: no parent, not
// modal, so the main window stays usable while the worker waits.
void show_message_window(const std::shared_ptr<SystemMessage>& message) {
    if (message->is_closed()) // cancelled before the GUI thread came to it
        return;
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, message->caption(), message->text(), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QDialog::finished, [message] { message->close(); });
    const QPointer<QMessageBox> window(box);
    message->on_close([window] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window] {
                if (window && window->isVisible())
                    window->close();
            },
            Qt::QueuedConnection);
    });
    box->show();
}
#endif

} // namespace

SystemMessage::SystemMessage(QString text, QString caption)
    : message_text(std::move(text)), message_caption(std::move(caption)) {}

void SystemMessage::close() {
    std::function<void()> hook;
    {
        QMutexLocker lock(&mutex);
        if (closed)
            return;
        closed = true;
        hook = std::move(close_hook);
    }
    if (hook)
        hook();
}

bool SystemMessage::is_closed() const {
    QMutexLocker lock(&mutex);
    return closed;
}

void SystemMessage::on_close(std::function<void()> hook) {
    {
        QMutexLocker lock(&mutex);
        if (!closed) {
            close_hook = std::move(hook);
            return;
        }
    }
    hook();
}

void set_system_message_shower(SystemMessageShower shower) {
    QMutexLocker lock(&shower_mutex);
    installed_shower = std::move(shower);
}

bool SystemMessageBox::show(const QString& text, const QString& caption) {
    if (closing)
        return false;
    if (const SystemMessageShower shower = current_shower())
        return show_through(shower, text, caption);
#ifdef Q_OS_WIN
    const QByteArray text_gbk = gbk(text), caption_gbk = gbk(caption);
    box_thread = GetCurrentThreadId();
    // A close() that came before the box existed could not reach it.
    if (closing) {
        box_thread = 0;
        return false;
    }
    MessageBoxA(nullptr, text_gbk.constData(), caption_gbk.constData(), MB_OK);
    box_thread = 0;
    return !closing;
#else
    return show_through(show_message_window, text, caption);
#endif
}

bool SystemMessageBox::show_through(const SystemMessageShower& shower, const QString& text,
                                    const QString& caption) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        log_info(QStringLiteral("no application to show the message: %1").arg(text));
        return false;
    }
    const auto message = std::make_shared<SystemMessage>(text, caption);
    {
        QMutexLocker lock(&mutex);
        open_message = message;
    }
    QMetaObject::invokeMethod(
        app, [shower, message] { run_guarded([&] { shower(message); }); }, Qt::QueuedConnection);
    WaitStops stops;
    stops.cancelled = &closing;
    const bool by_operator = poll_until([&] { return message->is_closed(); }, close_check_period,
                                        stops) == WaitEnd::done;
    message->close(); // after a cancellation the window goes as well
    {
        QMutexLocker lock(&mutex);
        open_message.reset();
    }
    return by_operator;
}

void SystemMessageBox::close() {
    closing = true;
    std::shared_ptr<SystemMessage> message;
    {
        QMutexLocker lock(&mutex);
        message = open_message;
    }
    if (message)
        message->close();
#ifdef Q_OS_WIN
    if (const DWORD thread = box_thread)
        EnumThreadWindows(thread, close_thread_window, 0);
#endif
}
