// fetch_package against hostile FTP servers (pyftpdlib with hostile switches):
// one that echoes the password, lies about SIZE, drips bytes, or floods
// preliminary replies; and stop requests while such a server holds the fetch.
#include "base/logging.h"
#include "base/network_timeout.h"
#include "fixtures.h"
#include "updates/ftp_client.h"
#include "updates/package_fetch.h"
#include "updates/rate_floor.h"
#include "updates/staged_update.h"
#include "updates/version_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

#include <future>
#include <memory>

namespace {

const QString package_directory = QStringLiteral("/pkg");
// The version code the version service names for the package served here.
constexpr qint64 package_code = 105;

// A fetch of the package the service named as `package_code`.
StepResult fetch(const Settings& settings, const QString& directory, const QString& name,
                 FetchOptions options = {}) {
    options.version_code = package_code;
    return fetch_package(settings, directory, name, options);
}

} // namespace

class HostileFtpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void service_naming_update_zip_installs_nothing();
    void only_the_offered_package_is_installed_data();
    void only_the_offered_package_is_installed();
    void echoed_password_is_never_logged_data();
    void echoed_password_is_never_logged();
    void nothing_past_the_announced_size_is_written();
    void sizes_beyond_the_bounds_are_refused_data();
    void sizes_beyond_the_bounds_are_refused();
    void a_dripping_transfer_ends_at_the_deadline();
    void preliminary_replies_are_bounded_data();
    void preliminary_replies_are_bounded();
    void stop_request_ends_every_wait_data();
    void stop_request_ends_every_wait();
    void dripping_servers_are_given_up();

private:
    std::unique_ptr<FtpServerFixture> start_server(const QString& name,
                                                   FtpServerFixture::Options options);
    void publish(const QString& name, const QByteArray& content);
    Settings settings_for(quint16 port, const QString& password = FtpServerFixture::password());
    QString log_of_this_test() const;

    QString base_;
    QString server_dir_;
    MinisignKeys keys_;
    // A server without hostile switches, shared by the cases that need no other.
    std::unique_ptr<FtpServerFixture> plain_server_;
    qint64 log_mark_ = 0;
};

void HostileFtpTest::initTestCase() {
    base_ = QDir::currentPath();
    QDir("srv").removeRecursively();
    server_dir_ = base_ + "/srv/pkg";
    QDir().mkpath(server_dir_);
    QFile::remove("test.log");
    install_log_files({"test.log"});
    QString error;
    QVERIFY2(make_minisign_keys(base_ + "/keys", &keys_, &error), qPrintable(error));
    publish("update_1.0.5.zip", random_bytes(64 * 1024, 21));
    plain_server_ = start_server("plain", {});
    QVERIFY(plain_server_->port() != 0);
}

void HostileFtpTest::init() {
    set_network_timeout_ms(6000);
    set_rate_floor_window_ms(floor_window_ms);
    QDir::setCurrent(fresh_run_directory(base_));
    log_mark_ = QFileInfo(base_ + "/test.log").size();
}

void HostileFtpTest::cleanupTestCase() {
    plain_server_.reset();
    QDir::setCurrent(base_);
    uninstall_log_files();
}

std::unique_ptr<FtpServerFixture> HostileFtpTest::start_server(const QString& name,
                                                               FtpServerFixture::Options options) {
    auto server = std::make_unique<FtpServerFixture>(base_ + "/srv",
                                                     base_ + "/" + name + "-commands.log", options);
    QString error;
    if (!server->start(&error))
        qWarning("%s", qPrintable(error));
    return server;
}

void HostileFtpTest::publish(const QString& name, const QByteArray& content) {
    const QString path = server_dir_ + '/' + name;
    QString error;
    QVERIFY2(make_zip(path, {{"payload.bin", content}}, &error), qPrintable(error));
    QVERIFY2(minisign_sign_package(keys_, path, package_code, PackageKind::software, &error),
             qPrintable(error));
}

Settings HostileFtpTest::settings_for(quint16 port, const QString& password) {
    Settings settings;
    settings.host_ip = QStringLiteral("127.0.0.1");
    settings.host_port = port;
    settings.ftp_user_name = FtpServerFixture::user();
    settings.ftp_password = password;
    settings.package_public_key = keys_.public_key_line;
    return settings;
}

QString HostileFtpTest::log_of_this_test() const {
    return log_since(base_ + "/test.log", log_mark_);
}

void HostileFtpTest::service_naming_update_zip_installs_nothing() {
    // The server offers an unsigned update.zip that would replace the program and the
    // settings, and the version service names it as the newest package.
    const QString offered = server_dir_ + "/update.zip";
    QString error;
    QVERIFY2(make_zip(offered, {{"Rozovoreziz", "forged"}, {"settings.ini", "forged"}}, &error),
             qPrintable(error));
    FtpServerFixture* server = plain_server_.get();
    server->clear_commands();
    ServiceFixture service;
    service.set_reply("calligraphy_new_version", "105*update.zip*2024-05-01*x*/pkg*1.0.5*1");
    service.start_listening();
    write_file("Rozovoreziz", "installed");
    const VersionReply newest =
        query_version("127.0.0.1", QStringLiteral("calligraphy_new_version"), service.port());
    QVERIFY2(newest.result.ok(), qPrintable(newest.result.message));

    const Settings settings = settings_for(server->port());
    const StepResult result = fetch(settings, newest.record.package_directory().value_or(QString()),
                                    newest.record.package_file_name().value_or(QString()));
    QVERIFY(!result.ok());
    QVERIFY(server->commands().isEmpty());
    // Nothing lies in the installation for the next start to apply.
    QCOMPARE(package_files(), QStringList{"Rozovoreziz"});
    QVERIFY(apply_staged_update(settings, QDir::currentPath()).outcome == StagedOutcome::none);
    QCOMPARE(file_bytes("Rozovoreziz"), QByteArray("installed"));
    QFile::remove(offered);
}

void HostileFtpTest::only_the_offered_package_is_installed_data() {
    QTest::addColumn<QByteArray>("offered"); // the version service's record
    QTest::addColumn<QString>("signed_as");  // the package's signature: software, firmware, default
    QTest::addColumn<qint64>("signed_code");
    QTest::addColumn<bool>("firmware"); // asked by the firmware update
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("connects"); // whether the FTP server is asked at all

    // Installed throughout: version 103.
    const QByteArray tail = "*2024-07-01*x*/pkg*2.0.1*1";
    QTest::newRow("downgrade: an old, correctly signed package as the newest")
        << "104*update_2.0.1.zip" + tail << "software" << qint64(101) << false
        << "signed as version 101, not as version 104" << true;
    QTest::newRow("the installed version offered as the newest")
        << "103*update_2.0.1.zip" + tail << "software" << qint64(103) << false
        << "not newer than the installed 103" << false;
    QTest::newRow("a firmware package under a software name")
        << "104*update_2.0.1.zip" + tail << "firmware" << qint64(104) << false
        << "signed as firmware, not as software" << true;
    QTest::newRow("a firmware package's name offered as software")
        << "104*arm_server_V1.0.1_7.zip" + tail << "firmware" << qint64(104) << false
        << "not the name of a software package" << false;
    QTest::newRow("a software package's name offered as firmware")
        << "104*update_2.0.1.zip" + tail << "software" << qint64(104) << true
        << "not the name of a firmware package" << false;
    QTest::newRow("signed with minisign's default comment")
        << "104*update_2.0.1.zip" + tail << "default" << qint64(0) << false
        << "lacks code: and kind:" << true;
}

void HostileFtpTest::only_the_offered_package_is_installed() {
    QFETCH(QByteArray, offered);
    QFETCH(QString, signed_as);
    QFETCH(qint64, signed_code);
    QFETCH(bool, firmware);
    QFETCH(QString, reason);
    QFETCH(bool, connects);
    ServiceFixture service;
    service.set_reply("calligraphy_new_version", offered);
    service.start_listening();
    const VersionReply newest =
        query_version("127.0.0.1", QStringLiteral("calligraphy_new_version"), service.port());
    QVERIFY2(newest.result.ok(), qPrintable(newest.result.message));
    const QString name = newest.record.package_file_name().value_or(QString());
    // What the server holds under the offered name.
    const QString path = server_dir_ + '/' + name;
    QString error;
    QVERIFY2(make_zip(path, {{"Rozovoreziz", "replaced"}}, &error), qPrintable(error));
    if (signed_as == "default")
        QVERIFY2(minisign_sign(keys_, path, false, &error), qPrintable(error));
    else
        QVERIFY2(minisign_sign_package(keys_, path, signed_code,
                                       signed_as == "firmware" ? PackageKind::firmware
                                                               : PackageKind::software,
                                       &error),
                 qPrintable(error));
    FtpServerFixture* server = plain_server_.get();
    server->clear_commands();
    write_file("Rozovoreziz", "installed");

    FetchOptions options;
    options.variant = firmware ? FetchVariant::firmware : FetchVariant::updater;
    options.version_code = *newest.record.version_code();
    options.installed_code = 103;
    const StepResult result =
        fetch_package(settings_for(server->port()),
                      newest.record.package_directory().value_or(QString()), name, options);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    QCOMPARE(!server->commands().isEmpty(), connects);
    // Nothing was unpacked, and no package is left to be unpacked later.
    QCOMPARE(file_bytes("Rozovoreziz"), QByteArray("installed"));
    QCOMPARE(package_files(), QStringList{"Rozovoreziz"});
    QFile::remove(path);
    QFile::remove(path + ".minisig");
}

void HostileFtpTest::echoed_password_is_never_logged_data() {
    QTest::addColumn<QString>("password"); // configured
    QTest::addColumn<QString>("directory");
    QTest::addColumn<int>("garble"); // PASS answered by a line of this many letters + password
    QTest::addColumn<QString>("refused");

    QTest::newRow("refused login echoes the wrong password")
        << "Wrong-pw-for-tests" << package_directory << 0 << "PASS";
    QTest::newRow("refused directory after login")
        << FtpServerFixture::password() << "/no-such-directory" << 0 << "CWD";
    // The quote of such a line is cut at 80 characters: masked first, no prefix is left.
    QTest::newRow("a line that is no reply, the password across the cut")
        << FtpServerFixture::password() << package_directory << 70 << "xxxxxxxxxx***";
}

void HostileFtpTest::echoed_password_is_never_logged() {
    QFETCH(QString, password);
    QFETCH(QString, directory);
    QFETCH(int, garble);
    QFETCH(QString, refused);
    FtpServerFixture::Options options;
    options.echo_password = garble == 0;
    options.garble_pass = garble;
    const auto server = start_server("echo", options);
    const StepResult result =
        fetch(settings_for(server->port(), password), directory, "update_1.0.5.zip");
    QVERIFY(!result.ok());
    const QString log = log_of_this_test();
    // The server's own words are kept, the password in them is not.
    QVERIFY2(log.contains(refused) && (garble > 0 || log.contains("(password: ***)")),
             qPrintable(log));
    QVERIFY2(!log.contains(password.left(6)), qPrintable(log));
    QVERIFY(!result.message.contains(password));
}

void HostileFtpTest::nothing_past_the_announced_size_is_written() {
    const qint64 real_size = QFileInfo(server_dir_ + "/update_1.0.5.zip").size();
    FtpServerFixture::Options options;
    options.size_lies << QStringLiteral("update_1.0.5.zip:20000");
    const auto server = start_server("size", options);
    QList<int> progress;
    qint64 largest_part = 0;
    FetchOptions fetch_options;
    fetch_options.on_progress = [&](int value) {
        progress << value;
        largest_part = qMax(largest_part, QFileInfo("update_1.0.5.zip.part").size());
    };
    const StepResult result =
        fetch(settings_for(server->port()), package_directory, "update_1.0.5.zip", fetch_options);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("more than the 20000 bytes"), qPrintable(result.message));
    QVERIFY(real_size > 20000);
    QVERIFY2(largest_part <= 20000, qPrintable(QString::number(largest_part)));
    // Blocks within the announced size were taken and reported, never more than 100.
    QVERIFY(!progress.isEmpty());
    QVERIFY(*std::max_element(progress.begin(), progress.end()) <= 100);
    QCOMPARE(package_files(), QStringList());
}

void HostileFtpTest::sizes_beyond_the_bounds_are_refused_data() {
    QTest::addColumn<qint64>("announced"); // the SIZE reply
    QTest::addColumn<qint64>("cap_mib");   // maxPackageMiB
    QTest::addColumn<QString>("reason");

    QTest::newRow("10^12 bytes, above the default cap")
        << qint64(1000000000000) << qint64(512) << "more than the limit of 512 MiB";
    QTest::newRow("a byte above a lowered cap")
        << qint64(1024 * 1024 + 1) << qint64(1) << "more than the limit of 1 MiB";
    // No disk here has 10^15 bytes free.
    QTest::newRow("within the cap, beyond the free space")
        << qint64(1000000000000000) << (qint64(1) << 30) << "free on the disk";
}

void HostileFtpTest::sizes_beyond_the_bounds_are_refused() {
    QFETCH(qint64, announced);
    QFETCH(qint64, cap_mib);
    QFETCH(QString, reason);
    FtpServerFixture::Options options;
    options.size_lies << QStringLiteral("update_1.0.5.zip:%1").arg(announced);
    const auto server = start_server("size-bound", options);
    server->clear_commands();
    Settings settings = settings_for(server->port());
    settings.max_package_mib = cap_mib;
    const StepResult result = fetch(settings, package_directory, "update_1.0.5.zip");
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    // Refused on the SIZE reply: no transfer was asked for, nothing written.
    QVERIFY(!server->commands().contains("RETR"));
    QCOMPARE(package_files(), QStringList());
}

void HostileFtpTest::a_dripping_transfer_ends_at_the_deadline() {
    // Small: at the rate floor the package takes a fifth of a second; with a
    // time-out of 0.3 s the 16 exchanges add 4.8 s. A byte every 0.1 s keeps
    // every wait alive and stays far inside the floor's first 30 s window.
    publish("update_small.zip", random_bytes(100, 3));
    const qint64 size = QFileInfo(server_dir_ + "/update_small.zip").size();
    FtpServerFixture::Options options;
    options.drips << QStringLiteral("update_small.zip:0.1");
    const auto server = start_server("deadline", options);
    constexpr int timeout_ms = 300;
    set_network_timeout_ms(timeout_ms);
    QElapsedTimer clock;
    clock.start();
    const StepResult result =
        fetch(settings_for(server->port()), package_directory, "update_small.zip");
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("ran past its deadline"), qPrintable(result.message));
    const qint64 deadline = 16 * timeout_ms + size * 1000 / 1024;
    QVERIFY2(elapsed >= deadline - 100 && elapsed < deadline + 2000,
             qPrintable(QStringLiteral("%1 ms, deadline %2 ms").arg(elapsed).arg(deadline)));
    QCOMPARE(package_files(), QStringList());
}

void HostileFtpTest::preliminary_replies_are_bounded_data() {
    QTest::addColumn<int>("preliminary");
    QTest::addColumn<bool>("ok");

    QTest::newRow("a few before the greeting") << 3 << true;
    QTest::newRow("as many as are taken") << FtpClient::max_preliminary_replies << true;
    QTest::newRow("one more than are taken") << FtpClient::max_preliminary_replies + 1 << false;
    QTest::newRow("a flood") << 5000 << false;
}

void HostileFtpTest::preliminary_replies_are_bounded() {
    QFETCH(int, preliminary);
    QFETCH(bool, ok);
    FtpServerFixture::Options options;
    options.preliminary = preliminary;
    const auto server = start_server("preliminary", options);
    const StepResult result =
        fetch(settings_for(server->port()), package_directory, "update_1.0.5.zip");
    QCOMPARE(result.ok(), ok);
    if (!ok)
        QVERIFY2(result.message.contains("preliminary replies"), qPrintable(result.message));
}

void HostileFtpTest::stop_request_ends_every_wait_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("wait"); // the wait the stop ends, as the result names it

    QTest::newRow("a listener that never greets") << "silent"
                                                  << "waiting for a reply";
    QTest::newRow("a greeting dripped") << "drip_greeting"
                                        << "waiting for a reply";
    QTest::newRow("data dripped") << "drip_data"
                                  << "receiving data";
}

void HostileFtpTest::stop_request_ends_every_wait() {
    QFETCH(QString, server);
    QFETCH(QString, wait);
    SilentListener listener;
    std::unique_ptr<FtpServerFixture> ftp;
    FtpServerFixture::Options options;
    if (server == "drip_greeting")
        options.drip_greeting = 1.0;
    else if (server == "drip_data")
        options.drips << QStringLiteral("update_1.0.5.zip:1.0");
    if (server != "silent")
        ftp = start_server(server, options);
    const quint16 port = ftp ? ftp->port() : listener.port();
    QElapsedTimer clock;
    FetchOptions fetch_options;
    // The operator closes the window a little while after the fetch began to
    // wait for the server: for the greeting at once, for the data once the
    // server has its RETR.
    const auto waiting = [&] { return server != "drip_data" || ftp->commands().contains("RETR"); };
    qint64 stop_at = -1;
    fetch_options.stop_requested = [&] {
        if (stop_at < 0 && waiting())
            stop_at = clock.elapsed() + 400;
        return stop_at >= 0 && clock.elapsed() >= stop_at;
    };
    clock.start();
    const StepResult result =
        fetch(settings_for(port), package_directory, "update_1.0.5.zip", fetch_options);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("stopped") && result.message.contains(wait),
             qPrintable(result.message));
    // Well before the 6 s time-out that each of these waits would otherwise run into.
    QVERIFY2(stop_at >= 0 && elapsed >= stop_at && elapsed < stop_at + 1500,
             qPrintable(QStringLiteral("%1 ms, stopped at %2 ms").arg(elapsed).arg(stop_at)));
    QCOMPARE(package_files(), QStringList());
}

void HostileFtpTest::dripping_servers_are_given_up() {
    // One byte a second: each well within the 6 s time-out, far below 1 KiB/s.
    // The floor's window is 3 s here (3 KiB at the same rate), not 30 s; the
    // default window is pinned by the rate floor's own test.
    constexpr qint64 window_ms = 3000;
    set_rate_floor_window_ms(window_ms);
    FtpServerFixture::Options greeting;
    greeting.drip_greeting = 1.0;
    FtpServerFixture::Options data;
    data.drips << QStringLiteral("update_1.0.5.zip:1.0");
    const auto greeting_server = start_server("drip-greeting", greeting);
    const auto data_server = start_server("drip-data", data);
    // Both at once, to wait out the floor's window only once.
    const auto timed_fetch = [this](quint16 port, const QString& directory) {
        QElapsedTimer clock;
        clock.start();
        const StepResult result = fetch(settings_for(port), directory, "update_1.0.5.zip");
        return std::make_pair(result, clock.elapsed());
    };
    // Only the data fetch gets as far as a download file in the shared working directory.
    auto greeting_fetch =
        std::async(std::launch::async, timed_fetch, greeting_server->port(), package_directory);
    const auto [data_result, data_elapsed] = timed_fetch(data_server->port(), package_directory);
    const auto [greeting_result, greeting_elapsed] = greeting_fetch.get();
    for (const auto& [result, elapsed] : {std::make_pair(greeting_result, greeting_elapsed),
                                          std::make_pair(data_result, data_elapsed)}) {
        QVERIFY(!result.ok());
        QVERIFY2(result.message.contains("sent less than 3072 bytes in 3 s"),
                 qPrintable(result.message));
        QVERIFY2(elapsed >= window_ms - 100 && elapsed < window_ms + 2000,
                 qPrintable(QString::number(elapsed)));
    }
    QCOMPARE(package_files(), QStringList());
}

QTEST_GUILESS_MAIN(HostileFtpTest)
#include "test_hostile_ftp.moc"
