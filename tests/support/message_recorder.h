#pragma once

#include "base/operator_messages.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <vector>

// Stands in for the dialogs: records every message with the time it was
// raised, and answers at once (questions with the answers queued, else 1).
class MessageRecorder {
public:
    struct Message {
        MessageKind kind;
        QString text;
        qint64 at_ms; // since the recorder was installed
    };

    MessageRecorder();  // installs itself as the presenter
    ~MessageRecorder(); // removes itself

    // The answers given to the next questions or calibration prompts, in order.
    void queue_answers(std::vector<int> answers);
    // Runs while a message is "open", on the thread that shows it.
    std::function<void(const QString&)> while_open;

    QStringList texts() const;
    std::vector<Message> messages() const;
    // Waits, serving events, until `count` messages have been shown.
    bool wait_for(int count, int timeout_ms) const;

private:
    int present(MessageKind kind, const QString& text);

    mutable QMutex mutex;
    std::vector<Message> shown;
    std::vector<int> answers;
    QElapsedTimer clock;
};
