#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// One message window with one OK button, shared by the worker that waits on
// it and the GUI thread that shows it.
class SystemMessage {
public:
    SystemMessage(QString text, QString caption);

    QString text() const { return message_text; }
    QString caption() const { return message_caption; }
    // Closes the message from any thread: the waiting worker goes on and the
    // window's hook runs once.
    void close();
    // Whether the message has been closed.
    bool is_closed() const;
    // Runs `hook` once when the message is closed (at once if it already is);
    // the window that shows the message uses it to go away.
    void on_close(std::function<void()> hook);

private:
    const QString message_text;
    const QString message_caption;
    mutable QMutex mutex;
    bool closed = false;
    std::function<void()> close_hook;
};

// Shows a message on the GUI thread; must close the message when the operator
// closes its window. Tests install one that records the message and closes it
// when they choose.
using SystemMessageShower = std::function<void(const std::shared_ptr<SystemMessage>&)>;

// Replaces how system messages are shown; an empty shower restores the
// platform's own message box.
void set_system_message_shower(SystemMessageShower shower);

// The owner-less message box of one worker thread: it blocks only that thread
// and leaves every window of the program usable. On Windows it is the system's
// own box with text and caption in GBK; elsewhere a window that the GUI thread
// shows while the worker waits.
class SystemMessageBox {
public:
    // Shows the message and blocks the calling worker until the operator has
    // closed it or close() is called. True when the operator closed it.
    bool show(const QString& text, const QString& caption);
    // Closes an open message from any thread; later calls of show() return at once.
    void close();

private:
    bool show_through(const SystemMessageShower& shower, const QString& text,
                      const QString& caption);

    std::atomic<bool> closing{false};
    QMutex mutex;
    std::shared_ptr<SystemMessage> open_message;
#ifdef Q_OS_WIN
    std::atomic<unsigned long> box_thread{0};
#endif
};
