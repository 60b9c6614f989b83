// SerialPort on Windows: a thin Qt adaptor over the Win32 serial layer.
#include "link/serial_port.h"

#include <QMutexLocker>

#include <string>

namespace {

template <typename Step> auto translated(Step&& step) {
    try {
        return step();
    } catch (const win32_serial::PortError& e) {
        // System messages come in the ANSI code page; the rest of the program logs UTF-8.
        throw SerialPortError(QString::fromLocal8Bit(e.what()).toStdString());
    }
}

} // namespace

QString serial_device_path(const QString& name) {
    return QString::fromStdString(win32_serial::device_path(name.toStdString()));
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::open(const QString& name) {
    translated([&] { port.open(name.toStdString()); });
    QMutexLocker lock(&mutex);
    port_name = name;
}

void SerialPort::discard_input() {
    translated([&] { port.discard_input(); });
}

int SerialPort::bytes_waiting() {
    return translated([&] { return static_cast<int>(port.bytes_waiting()); });
}

QByteArray SerialPort::read(int count) {
    QByteArray bytes(qMax(count, 0), Qt::Uninitialized);
    const std::size_t got =
        translated([&] { return port.read(bytes.data(), static_cast<std::size_t>(bytes.size())); });
    bytes.resize(static_cast<int>(got));
    return bytes;
}

void SerialPort::write_all(const QByteArray& bytes, int timeout_ms) {
    translated(
        [&] { port.write(bytes.constData(), static_cast<std::size_t>(bytes.size()), timeout_ms); });
}

bool SerialPort::wait_readable(int timeout_ms) {
    return translated([&] { return port.wait_readable(timeout_ms); });
}

bool SerialPort::is_open() const {
    return port.is_open();
}

QString SerialPort::name() const {
    QMutexLocker lock(&mutex);
    return port_name;
}

void SerialPort::close() {
    port.close();
}
