#pragma once

// The arm simulator's core running in this process on a memory port: the
// same model, replies and status reports as the armsim program at its report
// rate, with no process and no pty, for unit tests of the link's waits and of
// the writing job. Its clock can be held (the arm stays in its present step
// while its reports go on) from the moment a chosen frame arrives, and
// advanced at once. End-to-end tests keep the armsim program (ArmsimProcess).
#include "tests/support/armsim_process.h"
#include "tests/support/memory_port.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class MemoryArm {
public:
    // armsim's command line, but for the options that write files or make links.
    explicit MemoryArm(const QStringList& options = {});
    ~MemoryArm();
    MemoryArm(const MemoryArm&) = delete;
    MemoryArm& operator=(const MemoryArm&) = delete;

    // As ArmsimProcess: whether it runs, the name the link opens it by, the frames received.
    bool started() const { return running; }
    QString device() const { return device_name; }
    QList<LoggedFrame> frames() const;
    QStringList frame_hex() const;
    bool wait_for_frame(const QString& hex, int timeout_ms) const;
    std::shared_ptr<MemoryPort> port() const { return line; }

    // While held the arm's clock stands: motions, the table and timed replies
    // wait, and status reports go on telling the same state.
    void hold();
    void release();
    bool held() const { return holding; }
    // Holds the arm as it receives the first frame (hex) for which `when` is true.
    void hold_when(std::function<bool(const QString& hex)> when);
    // Moves the arm's clock on by `seconds` at once.
    void advance(double seconds);
    // What the simulator noted so far, as armsim prints it (control signals,
    // where the brush stood at each pause, ...).
    QStringList notes() const;

private:
    void run();

    QString device_name;
    std::shared_ptr<MemoryPort> line = std::make_shared<MemoryPort>();
    MemoryPortOpener opener;
    struct Model;
    std::unique_ptr<Model> model;

    mutable QMutex mutex; // guards log, trigger and pending advance
    QList<LoggedFrame> log;
    QStringList noted;
    std::function<bool(const QString&)> trigger;
    double pending_advance = 0;

    std::atomic<bool> holding{false};
    std::atomic<bool> stopping{false};
    bool running = false;
    std::thread arm_thread;
};
