#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <stdexcept>

// A failure of the serial port itself (device removed, driver error, port closed).
class SerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A serial port at 115200 baud, 8 data bits, no parity, 1 stop bit, no flow
// control, in raw mode, with reads that never wait. Safe to use from several
// threads: one reader, writers under the caller's write lock, and a close
// from any of them.
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a port by device name (ttyUSB0, COM3) or full path; throws
    // SerialPortError with the reason when it cannot.
    void open(const QString& name);
    // Drops input that arrived before now.
    void discard_input();
    // Bytes received and not yet read.
    int bytes_waiting();
    // Up to `count` bytes that have arrived, without waiting.
    QByteArray read(int count);
    // Writes a block; returns how many bytes went out.
    qint64 write(const QByteArray& bytes);
    // Waits up to `timeout_ms` for bytes to read; true when some are waiting.
    bool wait_readable(int timeout_ms);
    bool is_open() const;
    void close();
    QString name() const { return port_name; }

private:
    int handle() const; // throws when closed

    mutable QMutex mutex;
    QString port_name;
#ifdef Q_OS_WIN
    void* file = nullptr;
#else
    int fd = -1;
#endif
};

// The device path that a port name refers to on this platform.
QString serial_device_path(const QString& name);
