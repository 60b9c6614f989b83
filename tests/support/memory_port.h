#pragma once

// An in-memory serial port for unit tests of the link's logic. The test plays
// the far end: it feeds the bytes the arm would send, reads back what the
// controller wrote (or answers each write at once through a responder), and
// can stall the line (writes wait and fail at their bound, as on a full
// output buffer; the bound kept by the wait clock, base/wait_clock.h, which a
// test may move on) or fail it (as a removed device or a hung-up line). It keeps
// the device port's contract: one reader, writers, a close from any thread
// that wakes every waiter.
#include "link/serial_port.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>
#include <memory>

class MemoryPort final : public SerialPort {
public:
    // One block the controller wrote, with the time since the port was made.
    struct Write {
        qint64 ms = 0;
        QByteArray bytes;
    };
    // Called on the writer's thread after each block is taken, without the
    // port's lock held: the far end may feed its answer at once.
    using Responder = std::function<void(const QByteArray& block)>;

    MemoryPort();
    ~MemoryPort() override;

    // The far end.
    void feed(const QByteArray& bytes);
    QByteArray written() const;  // everything written so far
    QList<Write> writes() const; // the same, block by block
    // Waits up to `timeout_ms` until `done(written())` holds; `done` runs
    // under the port's lock and must not call the port.
    bool wait_written(const std::function<bool(const QByteArray&)>& done, int timeout_ms) const;
    // What was written from byte `offset` on; waiting up to `timeout_ms` for
    // at least one such byte.
    QByteArray written_from(int offset, int timeout_ms = 0) const;
    void set_responder(Responder responder);
    // While stalled the line takes no byte: writes wait, and fail at their bound.
    void set_stalled(bool stalled);
    // The bound (ms) of each write that met the stalled line, in order, each
    // listed once its wait has begun.
    QList<int> stalled_writes() const;
    // The line fails: reads and writes throw `reason`, a waiting reader wakes.
    void fail(const QString& reason);
    // The next open() is refused with `reason`.
    void refuse_open(const QString& reason);

    // SerialPort.
    void open(const QString& name) override;
    void discard_input() override;
    int bytes_waiting() override;
    QByteArray read(int count) override;
    void write_all(const QByteArray& bytes, int timeout_ms) override;
    bool wait_readable(int timeout_ms) override;
    bool is_open() const override;
    void close() override;
    QString name() const override;

private:
    struct Line;
    std::unique_ptr<Line> line;
};

// Makes open_serial_port open memory ports while it lives: each open by name
// gets the port registered for that name, or a fresh one that `ports()` then
// lists. Restores the device port when it ends.
class MemoryPortOpener {
public:
    MemoryPortOpener();
    ~MemoryPortOpener();
    MemoryPortOpener(const MemoryPortOpener&) = delete;
    MemoryPortOpener& operator=(const MemoryPortOpener&) = delete;

    // The port that the next opens of `name` get.
    void add(const QString& name, std::shared_ptr<MemoryPort> port);
    // The port last opened under `name`, or null.
    std::shared_ptr<MemoryPort> port(const QString& name) const;

private:
    struct Ports;
    std::shared_ptr<Ports> ports;
};
