#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <stdexcept>

#ifdef Q_OS_WIN
#include "link/win32_serial.h"
#endif

// A failure of the serial port itself: the device removed, a driver error,
// the port closed, or a write the port would not take within its bound. Every
// operation below reports its failures with this one type and nothing else.
class SerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A serial port at 115200 baud, 8 data bits, no parity, 1 stop bit, no flow
// control, in raw mode, with reads that never wait.
//
// Threads: one reader (bytes_waiting, read, wait_readable), writers under the
// caller's write lock (write_all), and a close from any thread. No operation
// holds the port while it waits, so the reader and a waiting writer never
// stall each other; close() wakes every thread waiting on the port and
// releases the OS handle only once none of them uses it any more, so no
// thread ever waits on a handle that is closed or already reused.
//
// The operations are virtual for one reason: unit tests of the link's logic
// put an in-memory port in the device port's place (tests/support/memory_port.h).
class SerialPort {
public:
    SerialPort() = default;
    virtual ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a port by device name (ttyUSB0, COM3) or full path, for this
    // process alone: a port that another program holds is refused. Throws
    // SerialPortError with the reason when it cannot.
    virtual void open(const QString& name);
    // Drops input that arrived before now.
    virtual void discard_input();
    // Bytes received and not yet read. Throws when the line has failed or hung up.
    virtual int bytes_waiting();
    // Up to `count` bytes that have arrived, without waiting.
    virtual QByteArray read(int count);
    // Writes the whole block or fails: waits for the port to take each part
    // (its output buffer may be full) for at most `timeout_ms` in all, by the
    // wait clock (base/wait_clock.h) on POSIX systems. Throws when the port
    // fails, is closed meanwhile, or the bound runs out; only then may part
    // of the block have gone out.
    virtual void write_all(const QByteArray& bytes, int timeout_ms);
    // Waits up to `timeout_ms` for bytes to read; true when some are waiting.
    // Returns false at once when the port is closed meanwhile; throws when
    // the port was closed before the wait.
    virtual bool wait_readable(int timeout_ms);
    virtual bool is_open() const;
    // Closes the port: wakes every waiter and returns once none is left.
    virtual void close();
    virtual QString name() const;

private:
    mutable QMutex mutex;
    QString port_name;
#ifdef Q_OS_WIN
    win32_serial::Port port; // keeps its own count of the calls inside the handle
#else
    // One operation using the handle; close() waits until none is left.
    class Use;

    QWaitCondition idle; // signalled when the last user leaves and when a close is done
    int users = 0;
    bool closing = false;
    int fd = -1;
    int wake_fd = -1; // an eventfd that close() makes readable
#endif
};

// The device path that a port name refers to on this platform.
QString serial_device_path(const QString& name);

// How the link opens a port by name: the device port above, unless a test has
// installed an opener of its own. Returns the port open, with any input that
// arrived before dropped; throws SerialPortError with the reason when it cannot.
std::shared_ptr<SerialPort> open_serial_port(const QString& name);

// Replaces how open_serial_port opens ports; an empty opener restores the
// device port. For tests, which set it before the first open.
using SerialPortOpener = std::function<std::shared_ptr<SerialPort>(const QString& name)>;
void set_serial_port_opener(SerialPortOpener opener);
