#include "ui/serial_ports.h"

#include "base/guarded.h"
#include "base/settings.h"

#include <QSerialPortInfo>

#include <algorithm>

QStringList sorted_port_names(QStringList names) {
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QStringList available_serial_ports() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    // Settings that cannot be read leave the detected ports listed.
    run_guarded([&] { names << load_settings().extra_ports; });
    return names;
}
