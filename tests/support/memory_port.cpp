#include "tests/support/memory_port.h"

#include "base/wait_clock.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

// A copy with data of its own. What the port holds passes between threads; data
// shared with a caller's array would be freed by whichever thread lets go of it
// last, through a reference count that ThreadSanitizer cannot follow into Qt.
QByteArray own_copy(const QByteArray& bytes) {
    return QByteArray(bytes.constData(), bytes.size());
}

} // namespace

struct MemoryPort::Line {
    mutable QMutex mutex;
    mutable QWaitCondition changed; // input, output, a stall lifted, a failure or a close
    QElapsedTimer clock;
    QString port_name;
    QByteArray input;
    QList<Write> output;
    QByteArray all_output;
    QList<int> stalled_bounds;
    Responder responder;
    QString failure;
    QString refusal;
    bool open = false;
    bool stalled = false;

    void check_open() const {
        if (!open)
            throw SerialPortError("the serial port is not open");
    }
    void check_line() const {
        check_open();
        if (!failure.isEmpty())
            throw SerialPortError(failure.toStdString());
    }
};

MemoryPort::MemoryPort() : line(std::make_unique<Line>()) {
    line->clock.start();
}

MemoryPort::~MemoryPort() {
    close();
}

void MemoryPort::feed(const QByteArray& bytes) {
    QMutexLocker lock(&line->mutex);
    line->input.append(bytes.constData(), bytes.size());
    line->changed.wakeAll();
}

QByteArray MemoryPort::written() const {
    QMutexLocker lock(&line->mutex);
    return own_copy(line->all_output);
}

QList<MemoryPort::Write> MemoryPort::writes() const {
    QMutexLocker lock(&line->mutex);
    QList<Write> copies;
    for (const Write& write : line->output)
        copies.append({write.ms, own_copy(write.bytes)});
    return copies;
}

bool MemoryPort::wait_written(const std::function<bool(const QByteArray&)>& done,
                              int timeout_ms) const {
    const QDeadlineTimer deadline(timeout_ms);
    QMutexLocker lock(&line->mutex);
    while (!done(line->all_output)) {
        if (deadline.hasExpired())
            return false;
        line->changed.wait(&line->mutex, deadline);
    }
    return true;
}

QByteArray MemoryPort::written_from(int offset, int timeout_ms) const {
    const QDeadlineTimer deadline(timeout_ms);
    QMutexLocker lock(&line->mutex);
    while (line->all_output.size() <= offset && !deadline.hasExpired())
        line->changed.wait(&line->mutex, deadline);
    return own_copy(line->all_output.mid(offset));
}

void MemoryPort::set_responder(Responder responder) {
    QMutexLocker lock(&line->mutex);
    line->responder = std::move(responder);
}

void MemoryPort::set_stalled(bool stalled) {
    QMutexLocker lock(&line->mutex);
    line->stalled = stalled;
    line->changed.wakeAll();
}

QList<int> MemoryPort::stalled_writes() const {
    QMutexLocker lock(&line->mutex);
    return line->stalled_bounds;
}

void MemoryPort::fail(const QString& reason) {
    QMutexLocker lock(&line->mutex);
    line->failure = reason;
    line->changed.wakeAll();
}

void MemoryPort::refuse_open(const QString& reason) {
    QMutexLocker lock(&line->mutex);
    line->refusal = reason;
}

void MemoryPort::open(const QString& name) {
    QMutexLocker lock(&line->mutex);
    if (!line->refusal.isEmpty()) {
        const QString reason = line->refusal;
        line->refusal.clear();
        throw SerialPortError(reason.toStdString());
    }
    line->open = true;
    line->port_name = name;
}

void MemoryPort::discard_input() {
    QMutexLocker lock(&line->mutex);
    line->check_line();
    line->input.clear();
}

int MemoryPort::bytes_waiting() {
    QMutexLocker lock(&line->mutex);
    line->check_line();
    return line->input.size();
}

QByteArray MemoryPort::read(int count) {
    QMutexLocker lock(&line->mutex);
    line->check_line();
    const QByteArray bytes = own_copy(line->input.left(count));
    line->input.remove(0, bytes.size());
    return bytes;
}

void MemoryPort::write_all(const QByteArray& bytes, int timeout_ms) {
    Responder responder;
    {
        QMutexLocker lock(&line->mutex);
        line->check_line();
        const WaitDeadline deadline{std::chrono::milliseconds(timeout_ms)};
        if (line->stalled)
            line->stalled_bounds << timeout_ms;
        while (line->stalled && line->open && line->failure.isEmpty()) {
            if (deadline.has_expired())
                throw SerialPortError(
                    QStringLiteral("the serial port took only 0 of %1 bytes in %2 ms")
                        .arg(bytes.size())
                        .arg(timeout_ms)
                        .toStdString());
            // A look at the wait clock now and then: a test may have moved it on.
            line->changed.wait(&line->mutex, static_cast<unsigned long>(std::min<qint64>(
                                                 deadline.remaining().count(), 10)));
        }
        if (!line->open)
            throw SerialPortError("the serial port was closed during a write");
        line->check_line();
        line->output.append({line->clock.elapsed(), own_copy(bytes)});
        line->all_output.append(bytes.constData(), bytes.size());
        line->changed.wakeAll();
        responder = line->responder;
    }
    if (responder)
        responder(bytes);
}

bool MemoryPort::wait_readable(int timeout_ms) {
    QMutexLocker lock(&line->mutex);
    line->check_open();
    const QDeadlineTimer deadline(timeout_ms);
    // A failure wakes the reader; it surfaces in the next bytes_waiting().
    while (line->input.isEmpty() && line->failure.isEmpty()) {
        if (!line->open)
            return false;
        if (!line->changed.wait(&line->mutex, deadline) && deadline.hasExpired())
            break;
    }
    return line->open && (!line->input.isEmpty() || !line->failure.isEmpty());
}

bool MemoryPort::is_open() const {
    QMutexLocker lock(&line->mutex);
    return line->open;
}

void MemoryPort::close() {
    QMutexLocker lock(&line->mutex);
    line->open = false;
    line->changed.wakeAll();
}

QString MemoryPort::name() const {
    QMutexLocker lock(&line->mutex);
    return line->port_name;
}

struct MemoryPortOpener::Ports {
    mutable QMutex mutex;
    QHash<QString, std::shared_ptr<MemoryPort>> by_name;
};

MemoryPortOpener::MemoryPortOpener() : ports(std::make_shared<Ports>()) {
    std::weak_ptr<Ports> weak = ports;
    set_serial_port_opener([weak](const QString& name) -> std::shared_ptr<SerialPort> {
        const std::shared_ptr<Ports> p = weak.lock();
        if (!p)
            throw SerialPortError("no memory port opener");
        std::shared_ptr<MemoryPort> port;
        {
            QMutexLocker lock(&p->mutex);
            port = p->by_name.value(name);
            if (!port) {
                port = std::make_shared<MemoryPort>();
                p->by_name.insert(name, port);
            }
        }
        port->open(name);
        port->discard_input();
        return port;
    });
}

MemoryPortOpener::~MemoryPortOpener() {
    set_serial_port_opener({});
}

void MemoryPortOpener::add(const QString& name, std::shared_ptr<MemoryPort> port) {
    QMutexLocker lock(&ports->mutex);
    ports->by_name.insert(name, std::move(port));
}

std::shared_ptr<MemoryPort> MemoryPortOpener::port(const QString& name) const {
    QMutexLocker lock(&ports->mutex);
    return ports->by_name.value(name);
}
