#include "tests/support/message_recorder.h"

#include "base/polling_wait.h"

using namespace std::chrono_literals;

MessageRecorder::MessageRecorder() {
    clock.start();
    set_message_presenter(
        [this](MessageKind kind, const QString& text) { return present(kind, text); });
}

MessageRecorder::~MessageRecorder() {
    set_message_presenter({});
}

void MessageRecorder::queue_answers(std::vector<int> next) {
    QMutexLocker lock(&mutex);
    answers.insert(answers.end(), next.begin(), next.end());
}

int MessageRecorder::present(MessageKind kind, const QString& text) {
    int answer = 1;
    {
        QMutexLocker lock(&mutex);
        shown.push_back({kind, text, clock.elapsed()});
        if (kind != MessageKind::hint && !answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
        }
    }
    if (while_open)
        while_open(text);
    return answer;
}

QStringList MessageRecorder::texts() const {
    QMutexLocker lock(&mutex);
    QStringList texts;
    for (const Message& m : shown)
        texts << m.text;
    return texts;
}

std::vector<MessageRecorder::Message> MessageRecorder::messages() const {
    QMutexLocker lock(&mutex);
    return shown;
}

bool MessageRecorder::wait_for(int count, int timeout_ms) const {
    const auto enough = [&] {
        QMutexLocker lock(&mutex);
        return static_cast<int>(shown.size()) >= count;
    };
    WaitStops stops;
    stops.deadline = WaitDeadline(std::chrono::milliseconds(timeout_ms));
    return poll_until(enough, 10ms, stops) == WaitEnd::done;
}
