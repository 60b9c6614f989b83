// The firmware menu action's refusals, and the version comparison against a
// version service that the test starts.
#include "link/arm_state.h"
#include "link/serial_port.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pty_peer.h"
#include "tests/ui/job_phases.h"
#include "tests/updates/fixtures.h"
#include "ui/firmware_check.h"
#include "ui/main_window.h"
#include "updates/version_file.h"

#include <QAction>
#include <QtTest>

#include <memory>

namespace {

void write_firmware_file(int code, const QString& release_status) {
    write_file(firmware_version_path(),
               QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<arm_version_info>\n"
                              "    <arm_version version_code=\"%1\"/>\n"
                              "    <release_status>%2</release_status>\n"
                              "    <version_name>arm_server_V1.0.0_1.zip</version_name>\n"
                              "    <release_date>2024-05-01</release_date>\n"
                              "    <update_info>first</update_info>\n"
                              "    <update_package_address>/fw</update_package_address>\n"
                              "    <version_number>1.0.0</version_number>\n"
                              "    <file_size>0</file_size>\n</arm_version_info>\n")
                   .arg(code)
                   .arg(release_status)
                   .toUtf8());
}

// The firmware version file's code, or -1 when it cannot be read.
qint64 file_code() {
    return VersionFile::load(firmware_version_path(), VersionFileKind::firmware)
        .file.version_code()
        .value_or(-1);
}

} // namespace

class TestFirmwareCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menu_action_refusals_data();
    void menu_action_refusals();
    void version_comparison_data();
    void version_comparison();
};

void TestFirmwareCheck::init() {
    arm_state().reset();
    write_firmware_file(100, "true");
}

void TestFirmwareCheck::cleanup() {
    arm_state().reset();
}

void TestFirmwareCheck::menu_action_refusals_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("task");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("asks_the_service");
    QTest::newRow("no port opened since start") << "none" << false << "请先打开串口连接" << false;
    QTest::newRow("writing task in progress") << "open" << true << "正在执行任务中" << false;
    QTest::newRow("port closed by a disconnect")
        << "closed" << false << "请先打开串口连接" << false;
    // The check needs an open port only, not the link flag.
    QTest::newRow("open port, link not up") << "open" << false << "已经是最新版本" << true;
}

void TestFirmwareCheck::menu_action_refusals() {
    QFETCH(QString, port);
    QFETCH(bool, task);
    QFETCH(QString, message);
    QFETCH(bool, asks_the_service);
    ServiceFixture service;
    service.set_reply("arm_new_version", "100*arm_server_V1.0.0_1.zip*d*i*/fw*1.0.0*1");
    service.start_listening();
    write_settings("settings.ini", "127.0.0.1", 21, "u", "p", "");
    MessageRecorder messages;
    PtyPeer peer;
    if (port != "none") {
        auto serial = std::make_shared<SerialPort>();
        serial->open(peer.device());
        if (port == "closed")
            serial->close();
        arm_state().set_sers(serial);
    }
    MainWindow window;
    if (task)
        put_task_under_way(window.job_state());
    window.connection().list_ports = [] { return QStringList(); };
    window.software_update.version_service_port = service.port();
    window.form().action_2->trigger();
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(!service.requests().isEmpty(), asks_the_service);
}

void TestFirmwareCheck::version_comparison_data() {
    QTest::addColumn<int>("reported"); // the arm's code; -1 for none
    QTest::addColumn<QString>("release_status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result"); // 0 for no result
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("version_code_text");
    const QByteArray tail = "*arm_server_V1.0.3_7.zip*2024-06-01*fixes*/fw/arm*1.0.3*5120\r\n";
    QTest::newRow("arm reports the newest") << 300 << "true"
                                            << "300" + tail << 1 << qint64(300) << "";
    QTest::newRow("arm ahead of the service") << 302 << "true"
                                              << "301" + tail << 1 << qint64(302) << "";
    QTest::newRow("arm never reported, file newest") << -1 << "true"
                                                     << "100" + tail << 1 << qint64(100) << "";
    QTest::newRow("arm reported 0, file behind") << 0 << "true"
                                                 << "105" + tail << 2 << qint64(100) << "105";
    QTest::newRow("arm behind, code text kept as received")
        << 300 << "true"
        << "0301" + tail << 2 << qint64(300) << "0301";
    QTest::newRow("test channel") << 300 << "false"
                                  << "301" + tail << 2 << qint64(300) << "301";
    QTest::newRow("unusable reply") << 300 << "true"
                                    << "abc" + tail << 0 << qint64(100) << "";
}

void TestFirmwareCheck::version_comparison() {
    QFETCH(int, reported);
    QFETCH(QString, release_status);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(qint64, stored);
    QFETCH(QString, version_code_text);
    write_firmware_file(100, release_status);
    const QString keyword = release_status == "true" ? "arm_new_version" : "arm_new_version_test";
    ServiceFixture service;
    service.set_reply(keyword, reply);
    service.start_listening();
    if (reported >= 0)
        arm_state().vcode = reported;
    MessageRecorder messages;

    const std::optional<firmware::ArmInfo> info =
        firmware::get_arm_info("127.0.0.1", service.port());
    QCOMPARE(service.requests(), QStringList{keyword});
    QCOMPARE(info ? int(info->result) : 0, result);
    QCOMPARE(messages.texts(), result == 1 ? QStringList{"已经是最新版本"} : QStringList{});
    QCOMPARE(file_code(), stored);
    if (result == 2) {
        QCOMPARE(info->order.package_file_name(), QStringLiteral("arm_server_V1.0.3_7.zip"));
        QCOMPARE(info->order.package_directory(), QStringLiteral("/fw/arm"));
        QCOMPARE(info->order.version_code_text(), version_code_text);
        // The whole record goes with the order: it is what the file records once sent.
        QCOMPARE(info->order.record.package_size().value_or("!"), QStringLiteral("5120"));
        QCOMPARE(info->order.current_code, stored);
    }
}

QTEST_MAIN(TestFirmwareCheck)
#include "test_firmware_check.moc"
