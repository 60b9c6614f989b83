// The one place the link opens ports, so that tests can open in-memory ones.
#include "link/serial_port.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex opener_mutex;

SerialPortOpener& installed_opener() {
    static SerialPortOpener opener;
    return opener;
}

} // namespace

std::shared_ptr<SerialPort> open_serial_port(const QString& name) {
    SerialPortOpener opener;
    {
        QMutexLocker lock(&opener_mutex);
        opener = installed_opener();
    }
    if (opener)
        return opener(name);
    auto port = std::make_shared<SerialPort>();
    port->open(name);
    port->discard_input();
    return port;
}

void set_serial_port_opener(SerialPortOpener opener) {
    QMutexLocker lock(&opener_mutex);
    installed_opener() = std::move(opener);
}
