// The port list when settings.ini holds a value that cannot be read: the
// detected ports are still listed.
#include "ui/serial_ports.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QtTest>

class TestSerialPorts : public QObject {
    Q_OBJECT
private slots:
    void unreadable_settings_keep_the_detected_ports_data();
    void unreadable_settings_keep_the_detected_ports();
};

void TestSerialPorts::unreadable_settings_keep_the_detected_ports_data() {
    // A stored list that claims 2^31 - 1 entries, which QSettings cannot read.
    const QString bad = QStringLiteral("@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("bad extra ports") << "[serial]\nextraPorts=" + bad + "\n" << QStringList();
    QTest::newRow("bad host, good extra ports")
        << "[update]\nhostIp=" + bad + "\n[serial]\nextraPorts=/tmp/arm\n"
        << QStringList{"/tmp/arm"};
    QTest::newRow("good extra ports") << "[serial]\nextraPorts=/tmp/arm\n"
                                      << QStringList{"/tmp/arm"};
}

void TestSerialPorts::unreadable_settings_keep_the_detected_ports() {
    QFETCH(QString, settings);
    QFETCH(QStringList, extra);
    QFile file("settings.ini");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(settings.toUtf8());
    file.close();
    QStringList detected;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        detected << info.portName();
    QCOMPARE(available_serial_ports(), detected + extra);
}

QTEST_GUILESS_MAIN(TestSerialPorts)
#include "test_serial_ports.moc"
