// The controller's software checks against a version service on a free port:
// the start-up check, the menu's check and the hand-over to the updater.
#include "base/network_timeout.h"
#include "link/arm_state.h"
#include "tests/support/message_recorder.h"
#include "tests/support/waiting.h"
#include "tests/updates/fixtures.h"
#include "ui/main_window.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString keyword = QStringLiteral("calligraphy_new_version");

QByteArray version_file(int installed, const QString& release_status = "true") {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version_info>\n"
                          "    <version version_code=\"%1\"/>\n"
                          "    <version_bit>64</version_bit>\n"
                          "    <release_status>%2</release_status>\n"
                          "    <version_name>update_1.0.0.zip</version_name>\n</version_info>\n")
        .arg(installed)
        .arg(release_status)
        .toUtf8();
}

QByteArray record(int newest) {
    return QStringLiteral("%1*update_1.0.%2.zip*2024-06-01*fixes*/software/x64*1.0.%2*4096\r\n")
        .arg(newest)
        .arg(newest - 100)
        .toUtf8();
}

// Runs `step` inside an event loop, as a menu action runs; true when the step
// asked the application to quit, which ends every running loop at once.
bool quits_the_program(const std::function<void()>& step) {
    QEventLoop loop;
    bool still_running = false;
    QTimer::singleShot(0, &loop, [&] {
        step();
        QTimer::singleShot(0, &loop, [&] {
            still_running = true;
            loop.quit();
        });
    });
    loop.exec();
    const bool quit = !still_running;
    if (quit) {
        // A quit holds for every later loop until the application's own loop
        // has taken it; let it, so the next test runs normally.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    return quit;
}

} // namespace

class TestSoftwareCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void manual_check_data();
    void manual_check();
    void startup_check_data();
    void startup_check();
    void staged_package_without_the_service_data();
    void staged_package_without_the_service();
    void capital_true_ends_both_checks_after_the_time_out();
    void missing_updater_keeps_the_controller_open();
    void manual_check_without_a_server_says_so();

private:
    // The installation at `installed`, the service answering `newest`, and the window.
    void set_up(int installed, int newest, const QString& release_status = "true");
    QStringList updater_starts() const;

    std::unique_ptr<QTemporaryDir> dir;
    QTemporaryDir key_dir;
    MinisignKeys keys;
    QString previous_directory;
    std::unique_ptr<ServiceFixture> service;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MainWindow> window;
};

void TestSoftwareCheck::initTestCase() {
    // The controller's time-out, which its entry point sets and every case
    // below runs with, unless it says otherwise.
    QCOMPARE(controller_network_timeout_ms, 2000);
    previous_directory = QDir::currentPath();
    QString error;
    QVERIFY2(make_minisign_keys(key_dir.path(), &keys, &error), qPrintable(error));
}

void TestSoftwareCheck::init() {
    set_network_timeout_ms(controller_network_timeout_ms);
    arm_state().reset();
    dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(dir->path());
    messages = std::make_unique<MessageRecorder>();
}

void TestSoftwareCheck::cleanup() {
    window.reset();
    messages.reset();
    service.reset();
    QDir::setCurrent(previous_directory);
    dir.reset();
}

void TestSoftwareCheck::set_up(int installed, int newest, const QString& release_status) {
    write_file("version_info/current_version.xml", version_file(installed, release_status));
    write_settings("settings.ini", "127.0.0.1", 21, "writer", "pw", "RWQ");
    // A stand-in updater that records each start.
    const QString updater = dir->filePath("bin/update");
    write_file(updater, QStringLiteral("#!/bin/sh\n{ pwd; echo $#; } >> '%1'\n")
                            .arg(dir->filePath("starts"))
                            .toUtf8());
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    service = std::make_unique<ServiceFixture>();
    service->set_reply(keyword, record(newest));
    service->start_listening();

    window = std::make_unique<MainWindow>();
    window->connection().list_ports = [] { return QStringList{"ttyS9"}; };
    window->software_update.version_service_port = service->port();
    window->software_update.program_directory = dir->filePath("bin");
}

QStringList TestSoftwareCheck::updater_starts() const {
    return QString::fromUtf8(file_bytes(dir->filePath("starts")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestSoftwareCheck::manual_check_data() {
    QTest::addColumn<int>("newest");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("hands_over");

    QTest::newRow("newest 100 is the installed") << 100 << QStringList{"已经是最新版本"} << false;
    QTest::newRow("newest 101") << 101 << QStringList{} << true;
    QTest::newRow("newest 110, ten behind") << 110 << QStringList{} << true;
    QTest::newRow("newest 111, too old")
        << 111 << QStringList{"版本过旧，请到官网下载最新版"} << false;
    QTest::newRow("newest 99, older") << 99 << QStringList{} << false;
}

void TestSoftwareCheck::manual_check() {
    QFETCH(int, newest);
    QFETCH(QStringList, shown);
    QFETCH(bool, hands_over);
    set_up(100, newest);
    window->update_check_timer().stop(); // the start-up check is tested on its own

    window->show();
    QCOMPARE(quits_the_program([&] { window->form().action->trigger(); }), hands_over);
    QCOMPARE(messages->texts(), shown);
    QCOMPARE(service->requests(), QStringList{keyword});
    // Quitting closes no window, so closeEvent asks nothing.
    QVERIFY(window->isVisible());
    if (hands_over) {
        // Started once, no arguments, in the controller's working directory;
        // no exit confirmation was asked.
        QVERIFY(wait_until([&] { return !updater_starts().isEmpty(); }, 5000));
        QCOMPARE(updater_starts(), (QStringList{QDir(dir->path()).canonicalPath(), "0"}));
    } else {
        QTest::qWait(300);
        QVERIFY(updater_starts().isEmpty());
    }
}

void TestSoftwareCheck::startup_check_data() {
    QTest::addColumn<int>("newest");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("open_ms");
    QTest::addColumn<int>("timer_ms"); // the start-up timer's period in this row

    // One message stays open 2.2 s, serving events as a dialog does, while the
    // repeating start-up timer, at the 1 s the window gave it, would fire
    // twice more. The other rows restart the timer at 0.1 s: the replies are
    // their point.
    QTest::newRow("newest 101, its message open 2.2 s")
        << 101 << QStringList{"软件有更新了...."} << 2200 << 1000;
    QTest::newRow("newest 100") << 100 << QStringList{} << 0 << 100;
    QTest::newRow("newest 110") << 110 << QStringList{"软件有更新了...."} << 0 << 100;
    QTest::newRow("newest 111") << 111 << QStringList{"软件有更新了...."} << 0 << 100;
    QTest::newRow("newest 99") << 99 << QStringList{} << 0 << 100;
}

void TestSoftwareCheck::startup_check() {
    QFETCH(int, newest);
    QFETCH(QStringList, shown);
    QFETCH(int, open_ms);
    QFETCH(int, timer_ms);
    messages->while_open = [open_ms](const QString&) { QTest::qWait(open_ms); };
    set_up(100, newest);
    // The window starts the check's repeating timer at 1 s.
    QVERIFY(window->update_check_timer().isActive());
    QVERIFY(!window->update_check_timer().isSingleShot());
    QCOMPARE(window->update_check_timer().interval(), 1000);
    if (timer_ms != 1000)
        window->update_check_timer().start(timer_ms);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(wait_until([&] { return !service->requests().isEmpty(); }, 5000));
    // About one period after the window was built (the message, if any, held the wait up).
    const qint64 asked_at =
        messages->messages().empty() ? clock.elapsed() : messages->messages().front().at_ms;
    QVERIFY2(asked_at >= timer_ms * 4 / 5 && asked_at <= timer_ms + 1000,
             qPrintable(QString::number(asked_at)));
    // Past the time the repeating timer would fire again.
    QTest::qWait(timer_ms + 200);
    // Once, however long its message stays open; the updater is never started here.
    QCOMPARE(messages->texts(), shown);
    QCOMPARE(service->requests(), QStringList{keyword});
    QCOMPARE(service->connections(), 1);
    QVERIFY(updater_starts().isEmpty());
}

void TestSoftwareCheck::staged_package_without_the_service_data() {
    QTest::addColumn<bool>("signed_package");
    QTest::newRow("signed: unpacked and deleted") << true;
    QTest::newRow("unsigned: left for the next start") << false;
}

void TestSoftwareCheck::staged_package_without_the_service() {
    QFETCH(bool, signed_package);
    set_up(100, 101);
    // Nothing listens where the service is looked for.
    service.reset();
    window->software_update.version_service_port = 1;
    write_settings("settings.ini", "127.0.0.1", 21, "writer", "pw", keys.public_key_line);
    QString error;
    QVERIFY2(make_zip("update.zip", {{"staged.txt", "from the staged package"}}, &error),
             qPrintable(error));
    if (signed_package)
        QVERIFY2(minisign_sign_package(keys, "update.zip", 100, PackageKind::software, &error),
                 qPrintable(error));

    // The start-up check (at 0.1 s here; its 1 s is startup_check's to
    // assert) stops its timer first and then unpacks the package or leaves it.
    window->update_check_timer().start(100);
    QVERIFY(wait_until([&] { return !window->update_check_timer().isActive(); }, 5000));
    QVERIFY(wait_until([] { return QFile::exists("staged.txt") || !QFile::exists("update.zip"); },
                       signed_package ? 5000 : 0) == signed_package);
    QCOMPARE(QFile::exists("update.zip"), !signed_package);
    QCOMPARE(file_bytes("staged.txt"),
             signed_package ? QByteArray("from the staged package") : QByteArray());
    QVERIFY(!QFile::exists("update.zip.minisig"));
    QVERIFY(messages->texts().isEmpty());
}

void TestSoftwareCheck::capital_true_ends_both_checks_after_the_time_out() {
    // A shorter time-out than the controller's: the wait for it is the point.
    constexpr int timeout_ms = 500;
    set_network_timeout_ms(timeout_ms);
    set_up(100, 101, "True");
    window->update_check_timer().stop();
    for (const char* check : {"check_update", "check_soft"}) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!quits_the_program([&] { QMetaObject::invokeMethod(&window->updates(), check); }));
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= timeout_ms - 50 && elapsed <= timeout_ms + 1500,
                 qPrintable(QString::number(elapsed)));
    }
    QVERIFY(messages->texts().isEmpty());
    QVERIFY(service->requests().isEmpty());
}

void TestSoftwareCheck::missing_updater_keeps_the_controller_open() {
    set_up(100, 101);
    window->update_check_timer().stop();
    QFile::remove(dir->filePath("bin/update"));
    QVERIFY(!quits_the_program([&] { window->updates().check_soft(); }));
    QVERIFY(messages->texts().isEmpty());
}

void TestSoftwareCheck::manual_check_without_a_server_says_so() {
    set_up(100, 101);
    window->update_check_timer().stop();
    write_settings("settings.ini", "", 21, "writer", "pw", "RWQ");
    QVERIFY(!quits_the_program([&] { window->updates().check_soft(); }));
    QCOMPARE(messages->texts(),
             QStringList{"未配置更新服务器，请在 settings.ini 的 [update] hostIp 中填写"});
    QVERIFY(service->requests().isEmpty());
    QVERIFY(updater_starts().isEmpty());
}

QTEST_MAIN(TestSoftwareCheck)
#include "test_software_check.moc"
