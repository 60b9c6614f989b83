#include "ui/serial_ports.h"

#include "base/guarded.h"
#include "base/settings.h"

#include <QAbstractItemView>
#include <QComboBox>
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

void show_whole_port_names(QComboBox* box) {
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) {
        const QString name = box->itemText(i);
        box->setItemData(i, name, Qt::ToolTipRole);
        widest = std::max(widest, box->view()->fontMetrics().horizontalAdvance(name));
    }
    // Room for the list's frame and a scroll bar.
    box->view()->setMinimumWidth(std::max(box->width(), widest + 40));
    box->setToolTip(box->currentText());
    QObject::connect(box, &QComboBox::currentTextChanged, box, &QComboBox::setToolTip,
                     Qt::UniqueConnection);
}
