// The firmware update dialog with its worker, end to end: a signed package
// from the FTP server, the image sent to the arm simulator, the version file
// refreshed from the version service; the dialog refuses to close while the
// worker runs and closes after completion and after a failure.
#include "base/wait_clock.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/serial_port.h"
#include "tests/link/sim_link.h"
#include "tests/support/message_recorder.h"
#include "tests/updates/fixtures.h"
#include "ui/firmware_dialog.h"
#include "ui/main_window.h"
#include "updates/version_file.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using firmware::download;
using namespace std::chrono_literals;

namespace {

const QString good_package = "arm_server_V1.2.3_1001.zip";
const QString folderless_package = "arm_server_V1.2.3_1002.zip";
// Signed as version 12, whose code text cannot go into the header.
const QString short_code_package = "arm_server_V1.2.3_1003.zip";
// A software package's signature under a firmware package's name.
const QString software_signed_package = "arm_server_V1.2.3_1004.zip";
const QByteArray newest_record = "1001*arm_server_V1.2.3_1001.zip*2024-06-01*fixes*/fw*1.2.3*1200";
// The code the arm has in the dialog tests: older than every package.
constexpr qint64 arm_code = 10;

// The order the check hands over: the service's record of `package` as `code`.
firmware::UpdateOrder order_for(const QString& package, const QString& code) {
    firmware::UpdateOrder order;
    order.record =
        VersionRecord({code, package, "2024-06-01", "sent to the arm", "/fw", "1.2.3", "777"});
    order.current_code = arm_code;
    return order;
}

void write_firmware_file() {
    write_file(firmware_version_path(),
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<arm_version_info>\n"
               "    <arm_version version_code=\"100\"/>\n"
               "    <release_status>true</release_status>\n"
               "    <version_name>arm_server_V1.0.0_1.zip</version_name>\n"
               "    <release_date>2024-05-01</release_date>\n"
               "    <update_info>first</update_info>\n"
               "    <update_package_address>/fw</update_package_address>\n"
               "    <version_number>1.0.0</version_number>\n"
               "    <file_size>0</file_size>\n</arm_version_info>\n");
}

// The firmware frames the arm received (functions 1, 2, 3 with control 3).
QStringList firmware_frames(const ArmsimProcess& sim) {
    QStringList frames;
    for (const QString& hex : sim.frame_hex()) {
        const QString kind = hex.mid(9, 5);
        if (kind == "01 03" || kind == "02 03" || kind == "03 03")
            frames << hex;
    }
    return frames;
}

} // namespace

class TestFirmwareDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void update_completes_then_closes();
    void failure_is_shown_and_closes_data();
    void failure_is_shown_and_closes();
    void download_can_be_cancelled();
    void menu_action_runs_the_update();

private:
    std::unique_ptr<download> make_dialog(SimLink& link, const QString& package,
                                          const QString& code);

    QString base;
    MinisignKeys keys;
    QByteArray image;
    std::unique_ptr<FtpServerFixture> ftp;
    std::unique_ptr<ServiceFixture> service;
    std::unique_ptr<MessageRecorder> messages;
    QList<int> progress;
};

void TestFirmwareDialog::initTestCase() {
    base = QDir::currentPath();
    QDir("srv").removeRecursively();
    QDir().mkpath("srv/fw");
    QString error;
    QVERIFY2(make_minisign_keys(base + "/keys", &keys, &error), qPrintable(error));
    image = random_bytes(1000, 5);
    const QVector<ZipEntry> good{{"vantor_armfile/", {}},
                                 {"vantor_armfile/arm_5.bin", image},
                                 {"vantor_armfile/notes_9.txt", "not the image"},
                                 {"firmware_readme.txt", "stays"}};
    const QVector<ZipEntry> folderless{{"firmware_readme.txt", "no image here"}};
    for (const auto& [name, entries, code] :
         {std::tuple{good_package, good, 1001}, std::tuple{folderless_package, folderless, 1002},
          std::tuple{short_code_package, good, 12},
          std::tuple{software_signed_package, good, 1004}}) {
        const QString path = base + "/srv/fw/" + name;
        QVERIFY2(make_zip(path, entries, &error), qPrintable(error));
        QVERIFY2(minisign_sign_package(keys, path, code,
                                       name == software_signed_package ? PackageKind::software
                                                                       : PackageKind::firmware,
                                       &error),
                 qPrintable(error));
    }
    // A software package beside them: the firmware update must not even fetch it.
    QVERIFY2(make_zip(base + "/srv/fw/update_1.0.5.zip", good, &error), qPrintable(error));
    QVERIFY2(minisign_sign_package(keys, base + "/srv/fw/update_1.0.5.zip", 1005,
                                   PackageKind::software, &error),
             qPrintable(error));
    ftp = std::make_unique<FtpServerFixture>(base + "/srv", base + "/commands.log",
                                             FtpServerFixture::Options{});
    QVERIFY2(ftp->start(&error), qPrintable(error));
}

void TestFirmwareDialog::init() {
    QDir::setCurrent(fresh_run_directory(base));
    write_settings("settings.ini", "127.0.0.1", ftp->port(), FtpServerFixture::user(),
                   FtpServerFixture::password(), keys.public_key_line);
    write_firmware_file();
    arm_state().reset();
    service = std::make_unique<ServiceFixture>();
    service->set_reply("arm_new_version", newest_record);
    service->start_listening();
    messages = std::make_unique<MessageRecorder>();
    progress.clear();
    ftp->clear_commands();
}

void TestFirmwareDialog::cleanup() {
    messages.reset();
    service.reset();
    arm_state().reset();
    QDir::setCurrent(base);
}

std::unique_ptr<download> TestFirmwareDialog::make_dialog(SimLink& link, const QString& package,
                                                          const QString& code) {
    link.open(true);
    firmware::WorkerSetup setup;
    setup.link_lost = &link.receiver->stop_request();
    auto dialog = std::make_unique<download>(link.port, order_for(package, code), setup);
    connect(
        dialog->worker(), &firmware::downloadThread::download_proess_signal, dialog.get(),
        [this](int value) { progress << value; }, Qt::QueuedConnection);
    dialog->show();
    return dialog;
}

void TestFirmwareDialog::update_completes_then_closes() {
    const QString received = base + "/received.bin";
    QFile::remove(received);
    // A slow arm, so that the worker is still running while the operator tries to close.
    SimLink link({"--ack-delay", "0.2", "--firmware-out", received});
    QVERIFY(link.started());
    std::unique_ptr<download> dialog = make_dialog(link, good_package, "1001");
    QCOMPARE(dialog->objectName(), QStringLiteral("Dialog"));
    QCOMPARE(dialog->size(), QSize(449, 306));
    QCOMPARE(dialog->label->text(), QStringLiteral("固件下载更新中..."));
    QVERIFY(!dialog->pushButton->isVisible());

    QVERIFY(wait_until([&] { return progress.contains(0); }, 10000)); // the transfer began
    QVERIFY(dialog->worker()->isRunning());
    // Once the image goes to the arm, the download can no longer be cancelled.
    QVERIFY(!dialog->cancelButton->isVisible());
    QVERIFY(!dialog->worker()->cancel_download());
    QVERIFY(!dialog->close());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QCOMPARE(messages->texts(), (QStringList{"正在更新进行中无法关闭", "正在更新进行中无法关闭"}));
    QCOMPARE(dialog->label_2->text(), good_package);

    QVERIFY(wait_until([&] { return dialog->down_flag; }, 10000));
    QCOMPARE(dialog->label->text(), QStringLiteral("更新完成重启控制器"));
    QVERIFY(dialog->pushButton->isVisible());
    QCOMPARE(dialog->pushButton->text(), QStringLiteral("更新完成"));
    QCOMPARE(dialog->progressBar->value(), 100);
    const int transfer = progress.indexOf(0);
    QVERIFY(transfer > 0 && progress[transfer - 1] == 100); // the download's own values first
    QCOMPARE(progress.mid(transfer), (QList<int>{0, 24, 48, 72, 96, 100, 1000}));

    QVERIFY(!QDir("vantor_armfile").exists());
    QCOMPARE(file_bytes("firmware_readme.txt"), QByteArray("stays"));
    QVERIFY(wait_until([&] { return QFile::exists(received); }, 3000));
    QCOMPARE(file_bytes(received), image);
    QCOMPARE(firmware_frames(link.sim).size(), 1 + 5 + 2);
    const LoadedVersionFile refreshed =
        VersionFile::load(firmware_version_path(), VersionFileKind::firmware);
    QVERIFY2(refreshed.result.ok(), qPrintable(refreshed.result.message));
    // The record of what was sent, not a second answer of the service.
    QCOMPARE(refreshed.file.version_code().value_or(-1), 1001);
    QCOMPARE(refreshed.file.text("version_name").value_or("!"), good_package);
    QCOMPARE(refreshed.file.text("update_info").value_or("!"), QStringLiteral("sent to the arm"));
    QCOMPARE(refreshed.file.text("file_size").value_or("!"), QStringLiteral("777"));
    QVERIFY(service->requests().isEmpty());

    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
    dialog->show();
    dialog->pushButton->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), 1);
    QCOMPARE(messages->texts().size(), 2);
}

void TestFirmwareDialog::failure_is_shown_and_closes_data() {
    QTest::addColumn<QStringList>("arm");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("frames");    // firmware frames the arm received
    QTest::addColumn<bool>("unpacked"); // the package's other entries were unpacked
    QTest::newRow("package not on the server") << QStringList{} << "arm_server_V1.2.3_9.zip"
                                               << "1001"
                                               << "固件包下载失败" << 0 << false;
    QTest::newRow("package without the image folder")
        << QStringList{} << folderless_package << "1002"
        << "固件包中没有固件文件" << 0 << true;
    QTest::newRow("a software package's name: nothing is fetched")
        << QStringList{} << "update_1.0.5.zip"
        << "1005"
        << "固件包下载失败" << 0 << false;
    QTest::newRow("a package signed as software: nothing is unpacked")
        << QStringList{} << software_signed_package << "1004"
        << "固件包下载失败" << 0 << false;
    QTest::newRow("a package signed as another version: nothing is unpacked")
        << QStringList{} << good_package << "1005"
        << "固件包下载失败" << 0 << false;
    QTest::newRow("version code 12") << QStringList{} << short_code_package << "12"
                                     << "固件版本号格式不正确" << 0 << true;
    QTest::newRow("acknowledgement dropped")
        << QStringList{"--drop-ack", "2"} << good_package << "1001"
        << "机械臂没有应答，固件发送中断" << 3 << true;
}

void TestFirmwareDialog::failure_is_shown_and_closes() {
    QFETCH(QStringList, arm);
    QFETCH(QString, package);
    QFETCH(QString, code);
    QFETCH(QString, reason);
    QFETCH(int, frames);
    QFETCH(bool, unpacked);
    const wait_clock::ResetOnExit clock_reset;
    SimLink link(arm);
    QVERIFY(link.started());
    std::unique_ptr<download> dialog = make_dialog(link, package, code);
    if (arm.contains("--drop-ack")) {
        // The unacknowledged chunk's bound (3 s, timed by the link's own tests)
        // runs out by the wait clock, moved on a second at a look once the chunk is in.
        QVERIFY(wait_until([&] { return firmware_frames(link.sim).size() == frames; }, 15000));
        QVERIFY(wait_until(
            [&] {
                wait_clock::advance(1s);
                return dialog->worker_done();
            },
            15000));
    }
    QVERIFY(wait_until([&] { return dialog->worker_done(); }, 15000));
    QCOMPARE(dialog->label->text(), QStringLiteral("固件更新失败"));
    QCOMPARE(dialog->label_2->text(), reason);
    QVERIFY(dialog->pushButton->isVisible());
    QCOMPARE(dialog->pushButton->text(), QStringLiteral("关闭"));
    QVERIFY(!dialog->down_flag);
    QVERIFY(!progress.contains(1000));
    QVERIFY(!QDir("vantor_armfile").exists());
    QTest::qWait(200);
    QCOMPARE(firmware_frames(link.sim).size(), frames); // no end or finish packet
    QCOMPARE(QFile::exists("firmware_readme.txt"), unpacked);
    if (package.startsWith("update_"))
        QVERIFY(ftp->commands().isEmpty());
    QVERIFY(service->requests().isEmpty()); // the version file is not refreshed
    QCOMPARE(VersionFile::load(firmware_version_path(), VersionFileKind::firmware)
                 .file.version_code()
                 .value_or(-1),
             100);

    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
    QVERIFY(messages->texts().isEmpty());
}

void TestFirmwareDialog::download_can_be_cancelled() {
    // A server that drips the package: it would take minutes.
    FtpServerFixture::Options options;
    options.drips << good_package + ":0.05";
    FtpServerFixture dripping(base + "/srv", base + "/dripping.log", options);
    QString error;
    QVERIFY2(dripping.start(&error), qPrintable(error));
    write_settings("settings.ini", "127.0.0.1", dripping.port(), FtpServerFixture::user(),
                   FtpServerFixture::password(), keys.public_key_line);
    SimLink link;
    QVERIFY(link.started());
    std::unique_ptr<download> dialog = make_dialog(link, good_package, "1001");
    QVERIFY(dialog->cancelButton->isVisible());
    QVERIFY(wait_until([&] { return QFile::exists(good_package + ".part"); }, 10000));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    QVERIFY(wait_until([&] { return dialog->worker_done(); }, 5000));
    // Seen at the next wait for the server's bytes, within 0.1 s of the click.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(dialog->label->text(), QStringLiteral("固件更新失败"));
    QCOMPARE(dialog->label_2->text(), QStringLiteral("固件下载已取消"));
    QVERIFY(!dialog->cancelButton->isVisible());
    QCOMPARE(dialog->pushButton->text(), QStringLiteral("关闭"));
    QVERIFY(!QFile::exists(good_package + ".part"));
    QVERIFY(!QDir("vantor_armfile").exists());
    QTest::qWait(200);
    QVERIFY(firmware_frames(link.sim).isEmpty());
    QCOMPARE(VersionFile::load(firmware_version_path(), VersionFileKind::firmware)
                 .file.version_code()
                 .value_or(-1),
             100);
    QVERIFY(dialog->close());
    QVERIFY(messages->texts().isEmpty());
}

void TestFirmwareDialog::menu_action_runs_the_update() {
    // From the menu: the arm reports 300, the service knows 1001, so the
    // dialog gets the record's package, directory and code and runs modally.
    const QString received = base + "/received-from-menu.bin";
    QFile::remove(received);
    ArmsimProcess sim({"--firmware-out", received});
    QVERIFY(sim.started());
    MainWindow window;
    window.connection().list_ports = [] { return QStringList(); };
    window.software_update.version_service_port = service->port();
    window.form().comboBox->addItem(sim.device());
    window.form().pushButton_16->click();
    QVERIFY(wait_until([] { return arm_state().vcode == 300; }, 5000));

    bool seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &window, [&] {
        auto* dialog = window.findChild<download*>();
        if (dialog && dialog->down_flag && dialog->pushButton->isVisible()) {
            seen = true;
            dialog->pushButton->click();
        }
    });
    watch.start(20);
    window.form().action_2->trigger(); // returns once the dialog has closed
    watch.stop();
    QVERIFY(seen);
    QVERIFY(!window.findChild<download*>());
    QCOMPARE(service->requests(), QStringList{"arm_new_version"});
    QVERIFY(wait_until([&] { return QFile::exists(received); }, 3000));
    QCOMPARE(file_bytes(received), image);
    QCOMPARE(VersionFile::load(firmware_version_path(), VersionFileKind::firmware)
                 .file.version_code()
                 .value_or(-1),
             1001);
    window.form().pushButton_16->click(); // disconnect
}

QTEST_MAIN(TestFirmwareDialog)
#include "test_firmware_dialog.moc"
