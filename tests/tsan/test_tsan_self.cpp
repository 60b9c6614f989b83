// Checks the ThreadSanitizer build itself. "unguarded": two threads count
// without a lock, which the sanitizer must report. "guarded": the same count
// and handoffs through Qt's mutex, condition, semaphore, thread wait and
// blocking invocation, which it must not report.
#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int rounds = 200000;

int counter = 0;

void increment_without_lock() {
    for (int i = 0; i < rounds; ++i)
        ++counter;
}

QMutex counter_mutex;

void increment_under_lock() {
    for (int i = 0; i < rounds; ++i) {
        QMutexLocker lock(&counter_mutex);
        ++counter;
    }
}

// Runs body on two threads at once and waits for both.
void run_twice_in_parallel(const std::function<void()>& body) {
    std::unique_ptr<QThread> first(QThread::create(body));
    std::unique_ptr<QThread> second(QThread::create(body));
    first->start();
    second->start();
    first->wait();
    second->wait();
}

// A value handed over by each of Qt's handoffs, read after it.
bool handoffs_are_seen(QCoreApplication& app) {
    int by_condition = 0;
    bool ready = false;
    QMutex mutex;
    QWaitCondition changed;
    std::unique_ptr<QThread> producer(QThread::create([&] {
        by_condition = 1;
        QMutexLocker lock(&mutex);
        ready = true;
        changed.wakeAll();
    }));
    producer->start();
    {
        QMutexLocker lock(&mutex);
        while (!ready)
            changed.wait(&mutex);
    }
    producer->wait();

    int by_semaphore = 0;
    QSemaphore given;
    std::unique_ptr<QThread> giver(QThread::create([&] {
        by_semaphore = 1;
        given.release();
    }));
    giver->start();
    given.acquire();
    const int semaphore_seen = by_semaphore;
    giver->wait();

    int by_invocation = 0;
    int invocation_seen = 0;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        QMetaObject::invokeMethod(
            &app, [&] { by_invocation = 1; }, Qt::BlockingQueuedConnection);
        invocation_seen = by_invocation;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }));
    caller->start();
    app.exec();
    caller->wait();
    return by_condition == 1 && semaphore_seen == 1 && invocation_seen == 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "unguarded") == 0) {
        run_twice_in_parallel(increment_without_lock);
        std::printf("counted %d\n", counter);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "guarded") == 0) {
        run_twice_in_parallel(increment_under_lock);
        const bool handed_over = handoffs_are_seen(app);
        std::printf("counted %d of %d\n", counter, 2 * rounds);
        return counter == 2 * rounds && handed_over ? 0 : 1;
    }
    std::fprintf(stderr, "usage: test_tsan_self unguarded|guarded\n");
    return 2;
}
