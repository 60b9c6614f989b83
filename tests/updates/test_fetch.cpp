// fetch_package against the real pyftpdlib server with packages signed by
// the real minisign: progress, command order, failures, signatures, logs.
#include "base/logging.h"
#include "base/network_timeout.h"
#include "fixtures.h"
#include "updates/package_fetch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString package_directory = QStringLiteral("/pkg");
// The version code the version service names for every package here.
constexpr qint64 package_code = 105;

PackageKind kind_of(const QString& name) {
    return name.startsWith("arm_server_V") ? PackageKind::firmware : PackageKind::software;
}

// What one fetch reported.
struct Recorded {
    StepResult result;
    QList<int> progress;
    QStringList names;
    bool local_file_when_named = false;
};

} // namespace

class FetchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void small_package_reports_100_once();
    void large_package_rises_to_100();
    void variants_keep_their_order_data();
    void variants_keep_their_order();
    void names_with_directory_fail_before_connecting_data();
    void names_with_directory_fail_before_connecting();
    void size_refused_before_binary_type_fails_every_fetch();
    void empty_package_fails_at_unpacking();
    void entries_stay_inside_working_directory();
    void links_planted_under_package_names_are_not_followed();
    void broken_transfer_leaves_nothing();
    void refused_disk_write_is_a_local_failure();
    void bad_signature_unpacks_nothing_data();
    void bad_signature_unpacks_nothing();
    void legacy_signature_is_accepted();
    void silent_server_times_out();
    void stop_request_ends_fetch();
    void refused_login_fails();
    void line_break_in_directory_is_refused();
    void settings_readable_by_others_fail();
    void password_appears_in_no_log(); // last: reads the log of the whole run

private:
    void publish(const QString& name, const QVector<ZipEntry>& entries,
                 const QString& signing = "key", qint64 code = package_code);
    void use_server(quint16 port, const QString& password = FtpServerFixture::password(),
                    bool private_file = true);
    Recorded fetch(const QString& name, FetchVariant variant = FetchVariant::updater,
                   std::function<bool()> stop = {});
    QString log_of_this_test() const;

    QString base_;
    QString server_dir_;
    MinisignKeys keys_;
    MinisignKeys other_keys_;
    std::unique_ptr<FtpServerFixture> ftp_;
    std::unique_ptr<FtpServerFixture> strict_ftp_;
    qint64 log_mark_ = 0;
};

void FetchTest::initTestCase() {
    base_ = QDir::currentPath();
    QDir("srv").removeRecursively();
    server_dir_ = base_ + "/srv/pkg";
    QDir().mkpath(server_dir_);
    QFile::remove("test.log");
    QFile::remove("error.log");
    install_log_files({"test.log", "error.log"});
    set_network_timeout_ms(6000);
    QString error;
    QVERIFY2(make_minisign_keys(base_ + "/keys", &keys_, &error), qPrintable(error));
    QVERIFY2(make_minisign_keys(base_ + "/other_keys", &other_keys_, &error), qPrintable(error));
    FtpServerFixture::Options lenient;
    lenient.breaks << QStringLiteral("update_broken.zip:262144");
    ftp_ = std::make_unique<FtpServerFixture>(base_ + "/srv", base_ + "/commands.log", lenient);
    QVERIFY2(ftp_->start(&error), qPrintable(error));
    FtpServerFixture::Options strict;
    strict.size_in_ascii = false;
    strict_ftp_ = std::make_unique<FtpServerFixture>(base_ + "/srv", base_ + "/strict.log", strict);
    QVERIFY2(strict_ftp_->start(&error), qPrintable(error));
}

void FetchTest::init() {
    set_network_timeout_ms(6000);
    // Every test installs into a fresh working directory of its own.
    QDir::setCurrent(fresh_run_directory(base_));
    use_server(ftp_->port());
    ftp_->clear_commands();
    strict_ftp_->clear_commands();
    log_mark_ = QFileInfo(base_ + "/test.log").size();
}

void FetchTest::cleanupTestCase() {
    QDir::setCurrent(base_);
    uninstall_log_files();
}

void FetchTest::publish(const QString& name, const QVector<ZipEntry>& entries,
                        const QString& signing, qint64 code) {
    const QString path = server_dir_ + '/' + name;
    QFile::remove(path + ".minisig");
    QString error;
    QVERIFY2(make_zip(path, entries, &error), qPrintable(error));
    if (signing == "key" || signing == "legacy")
        QVERIFY2(
            minisign_sign_package(keys_, path, code, kind_of(name), &error, signing == "legacy"),
            qPrintable(error));
    else if (signing == "other")
        QVERIFY2(minisign_sign_package(other_keys_, path, code, kind_of(name), &error),
                 qPrintable(error));
    else if (signing == "default_comment")
        QVERIFY2(minisign_sign(keys_, path, false, &error), qPrintable(error));
}

void FetchTest::use_server(quint16 port, const QString& password, bool private_file) {
    write_settings("settings.ini", "127.0.0.1", port, FtpServerFixture::user(), password,
                   keys_.public_key_line, private_file);
}

Recorded FetchTest::fetch(const QString& name, FetchVariant variant, std::function<bool()> stop) {
    Recorded recorded;
    FetchOptions options;
    options.variant = variant;
    options.version_code = package_code;
    options.on_progress = [&](int value) { recorded.progress << value; };
    options.on_file_name = [&](const QString& reported) {
        recorded.names << reported;
        recorded.local_file_when_named = !package_files().isEmpty();
    };
    options.stop_requested = stop;
    recorded.result = fetch_package(package_directory, name, options);
    return recorded;
}

QString FetchTest::log_of_this_test() const {
    return log_since(base_ + "/test.log", log_mark_);
}

void FetchTest::small_package_reports_100_once() {
    // One stored empty entry named "a" (padded by the archive comment if need be): 100 bytes.
    const QString path = server_dir_ + "/update_small.zip";
    QString error;
    QVERIFY(make_zip(path, {{"a", ""}}, &error));
    const int padding = int(100 - QFileInfo(path).size());
    QVERIFY(padding >= 0);
    if (padding > 0)
        QVERIFY(make_zip(path, {{"a", ""}}, &error, QByteArray(padding, 'c')));
    QCOMPARE(QFileInfo(path).size(), 100);
    QVERIFY2(minisign_sign_package(keys_, path, package_code, PackageKind::software, &error),
             qPrintable(error));

    const Recorded got = fetch("update_small.zip");
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QCOMPARE(got.progress, QList<int>{100});
    QCOMPARE(got.names, QStringList{"update_small.zip"});
    QVERIFY(QFile::exists("a"));
    QVERIFY(!QFile::exists("update_small.zip"));
}

void FetchTest::large_package_rises_to_100() {
    const QByteArray content = random_bytes(1 << 20, 11);
    publish("update_1.0.5.zip", {{"bin/big.bin", content}, {"version.txt", "1.0.5"}});
    const qint64 size = QFileInfo(server_dir_ + "/update_1.0.5.zip").size();
    const Recorded got = fetch("update_1.0.5.zip");
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QVERIFY(!got.progress.isEmpty());
    for (int i = 1; i < got.progress.size(); ++i)
        QVERIFY(got.progress[i - 1] <= got.progress[i]);
    QCOMPARE(got.progress.last(), 100);
    // One report per block of at most 8192 bytes.
    QVERIFY(got.progress.size() >= int((size + 8191) / 8192));
    QCOMPARE(file_bytes("bin/big.bin"), content);
    QCOMPARE(file_bytes("version.txt"), QByteArray("1.0.5"));
    QVERIFY(!QFile::exists("update_1.0.5.zip"));
}

void FetchTest::variants_keep_their_order_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("local_file_when_named");

    // SIZE before TYPE I; the signature on the same connection; no QUIT.
    QTest::newRow("updater") << int(FetchVariant::updater) << "update_1.0.7.zip"
                             << QStringList{"USER", "PASS", "CWD",  "SIZE", "TYPE",
                                            "PASV", "RETR", "PASV", "RETR"}
                             << true;
    QTest::newRow("firmware") << int(FetchVariant::firmware) << "arm_server_V1.0.7_3.zip"
                              << QStringList{"USER", "PASS", "CWD",  "SIZE", "SIZE",
                                             "TYPE", "PASV", "RETR", "PASV", "RETR"}
                              << false;
}

void FetchTest::variants_keep_their_order() {
    QFETCH(int, variant);
    QFETCH(QString, package);
    QFETCH(QStringList, commands);
    QFETCH(bool, local_file_when_named);
    publish(package, {{"vantor_armfile/", ""}, {"vantor_armfile/arm_3.bin", "image"}});
    const Recorded got = fetch(package, FetchVariant(variant));
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QCOMPARE(ftp_->commands(), commands);
    QCOMPARE(got.names, QStringList{package});
    QCOMPARE(got.local_file_when_named, local_file_when_named);
    QCOMPARE(file_bytes("vantor_armfile/arm_3.bin"), QByteArray("image"));
}

void FetchTest::names_with_directory_fail_before_connecting_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("directory part") << "sub/x.zip";
    QTest::newRow("parent") << "../x.zip";
    QTest::newRow("backslash") << "sub\\x.zip";
    QTest::newRow("drive") << "C:x.zip";
    QTest::newRow("empty") << "";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("not an archive name") << "settings.ini";
    QTest::newRow("the staged package's name") << "update.zip";
    QTest::newRow("the staged package's name in capitals") << "Update.ZIP";
    QTest::newRow("a firmware package's name") << "arm_server_V1.0.1_7.zip";
    QTest::newRow("colon, taken by Windows for a stream") << "update_1:0.zip";
    QTest::newRow("characters Windows forbids") << "update_<1>?.zip";
    QTest::newRow("blank after the name") << "update_1.0.5.zip ";
}

void FetchTest::names_with_directory_fail_before_connecting() {
    QFETCH(QString, name);
    SilentListener listener;
    use_server(listener.port());
    const Recorded got = fetch(name);
    QVERIFY(!got.result.ok());
    QVERIFY(!listener.was_connected());
    QVERIFY(got.names.isEmpty());
    QVERIFY(QFile::exists("settings.ini"));
    QVERIFY(log_of_this_test().contains("file name"));
}

void FetchTest::size_refused_before_binary_type_fails_every_fetch() {
    publish("update_1.0.6.zip", {{"marker.txt", "m"}});
    publish("arm_server_V1.0.6_1.zip", {{"marker.txt", "m"}});
    use_server(strict_ftp_->port());
    for (const FetchVariant variant : {FetchVariant::updater, FetchVariant::firmware}) {
        const Recorded got =
            fetch(variant == FetchVariant::updater ? "update_1.0.6.zip" : "arm_server_V1.0.6_1.zip",
                  variant);
        QVERIFY(!got.result.ok());
        QVERIFY2(got.result.message.contains("SIZE"), qPrintable(got.result.message));
        QVERIFY(got.progress.isEmpty());
    }
    QVERIFY(!strict_ftp_->commands().contains("RETR"));
    QVERIFY(!QFile::exists("marker.txt"));
}

void FetchTest::empty_package_fails_at_unpacking() {
    write_file(server_dir_ + "/update_empty.zip", QByteArray());
    QString error;
    QVERIFY(minisign_sign_package(keys_, server_dir_ + "/update_empty.zip", package_code,
                                  PackageKind::software, &error));
    const Recorded got = fetch("update_empty.zip");
    QVERIFY(!got.result.ok());
    QVERIFY(got.progress.isEmpty());
    QVERIFY2(got.result.message.contains("ZIP archive"), qPrintable(got.result.message));
    QCOMPARE(package_files(), QStringList());
}

void FetchTest::entries_stay_inside_working_directory() {
    QDir().mkpath("inner/install");
    QDir::setCurrent("inner/install");
    use_server(ftp_->port());
    publish("update_paths.zip", {{"../../x.txt", "x"}, {"C:/dir/y.txt", "y"}});
    const Recorded got = fetch("update_paths.zip");
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QCOMPARE(file_bytes("x.txt"), QByteArray("x"));
    QCOMPARE(file_bytes("dir/y.txt"), QByteArray("y"));
    QVERIFY(!QFile::exists("../../x.txt"));
    QVERIFY(!QFile::exists("../x.txt"));
}

void FetchTest::links_planted_under_package_names_are_not_followed() {
    // Links under the download's and the package's names, pointing outside.
    const QString victim = QDir::current().absoluteFilePath("../victim-of-links.txt");
    QVERIFY(write_file(victim, "keep me"));
    publish("update_1.0.5.zip", {{"marker.txt", "m"}});
    QVERIFY(QFile::link(victim, "update_1.0.5.zip"));
    QVERIFY(QFile::link(victim, "update_1.0.5.zip.part"));
    const Recorded got = fetch("update_1.0.5.zip");
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QCOMPARE(file_bytes("marker.txt"), QByteArray("m"));
    QCOMPARE(file_bytes(victim), QByteArray("keep me"));
    QCOMPARE(package_files(), QStringList{"marker.txt"});
}

void FetchTest::broken_transfer_leaves_nothing() {
    const QByteArray content = random_bytes(1 << 20, 5);
    publish("update_broken.zip", {{"big.bin", content}});
    // The server breaks the first retrieval off after 256 KiB.
    const Recorded first = fetch("update_broken.zip");
    QVERIFY(!first.result.ok());
    QVERIFY2(first.result.message.contains("broke off"), qPrintable(first.result.message));
    QVERIFY(first.progress.size() > 1);
    QCOMPARE(package_files(), QStringList());
    // The next fetch gets the whole package, which checks and unpacks.
    const Recorded second = fetch("update_broken.zip");
    QVERIFY2(second.result.ok(), qPrintable(second.result.message));
    QCOMPARE(file_bytes("big.bin"), content);
}

void FetchTest::refused_disk_write_is_a_local_failure() {
    publish("update_unwritable.zip", {{"big.bin", random_bytes(1 << 20, 13)}});
    // The process may write no file past 64 KiB: the disk refuses the package
    // mid-transfer while the server goes on sending.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Recorded got = fetch("update_unwritable.zip");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    QVERIFY(!got.result.ok());
    QVERIFY2(got.result.message.contains("cannot write"), qPrintable(got.result.message));
    QCOMPARE(got.result.status, StepStatus::local_error);
    QCOMPARE(package_files(), QStringList());
}

void FetchTest::bad_signature_unpacks_nothing_data() {
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<QString>("logged");

    QTest::newRow("signature missing") << "missing"
                                       << "signature";
    QTest::newRow("signature malformed") << "malformed"
                                         << "malformed";
    QTest::newRow("signed with another key") << "other"
                                             << "signed with key";
    QTest::newRow("package altered after signing") << "altered"
                                                   << "does not hold";
    QTest::newRow("trusted comment altered") << "comment"
                                             << "trusted comment";
    QTest::newRow("no key configured") << "no_key"
                                       << "packagePublicKey";
    QTest::newRow("old package replayed under a new name") << "replayed"
                                                           << "not for \"update_signed.zip\"";
    QTest::newRow("firmware package served as software") << "firmware"
                                                         << "not for \"update_signed.zip\"";
    QTest::newRow("old version signed for this name")
        << "old_code"
        << "signed as version 101, not as version 105";
    QTest::newRow("signed for this name as firmware") << "firmware_kind"
                                                      << "signed as firmware, not as software";
    QTest::newRow("minisign's default trusted comment") << "default_comment"
                                                        << "lacks code: and kind:";
    QTest::newRow("trusted comment without any field") << "custom_comment"
                                                       << "lacks file: and code: and kind:";
    QTest::newRow("settings writable by others") << "writable_settings"
                                                 << "can be changed by group or others";
}

void FetchTest::bad_signature_unpacks_nothing() {
    QFETCH(QString, case_name);
    QFETCH(QString, logged);
    const QString path = server_dir_ + "/update_signed.zip";
    const QVector<ZipEntry> entries = {{"marker.txt", QByteArray(3000, 'm')}};
    publish("update_signed.zip", entries,
            case_name == "missing"           ? "none"
            : case_name == "other"           ? "other"
            : case_name == "default_comment" ? "default_comment"
                                             : "key",
            case_name == "old_code" ? 101 : package_code);
    if (case_name == "replayed" || case_name == "firmware") {
        // A package the key really signed, under its own name, served as this one.
        const QString signed_as =
            server_dir_ +
            (case_name == "replayed" ? "/update_1.0.3.zip" : "/arm_server_V1.0.7_3.zip");
        publish(QFileInfo(signed_as).fileName(), entries);
        QFile::remove(path);
        QFile::remove(path + ".minisig");
        QVERIFY(QFile::copy(signed_as, path));
        QVERIFY(QFile::copy(signed_as + ".minisig", path + ".minisig"));
    } else if (case_name == "firmware_kind") {
        QString error;
        QVERIFY2(minisign_sign_package(keys_, path, package_code, PackageKind::firmware, &error),
                 qPrintable(error));
    } else if (case_name == "custom_comment") {
        QString error;
        QVERIFY2(minisign_sign(keys_, path, false, &error, "release 1.0.6"), qPrintable(error));
    } else if (case_name == "writable_settings") {
        write_settings("settings.ini", "127.0.0.1", ftp_->port(), FtpServerFixture::user(),
                       QString(), keys_.public_key_line);
        QFile::setPermissions("settings.ini",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    } else if (case_name == "malformed") {
        write_file(path + ".minisig",
                   "untrusted comment: x\nnot base64!\ntrusted comment: y\nno\n");
    } else if (case_name == "altered") {
        QVERIFY(flip_bit(path, 1000));
    } else if (case_name == "comment") {
        QVERIFY(forge_trusted_comment(path + ".minisig", "forged "));
    } else if (case_name == "no_key") {
        write_settings("settings.ini", "127.0.0.1", ftp_->port(), FtpServerFixture::user(),
                       FtpServerFixture::password(), QString());
    }
    const Recorded got = fetch("update_signed.zip");
    QVERIFY(!got.result.ok());
    QVERIFY(!QFile::exists("marker.txt"));
    QVERIFY2(log_of_this_test().contains(logged), qPrintable(log_of_this_test()));
    // No unchecked package is left under any name, to be unpacked later.
    QCOMPARE(package_files(), QStringList());
}

void FetchTest::legacy_signature_is_accepted() {
    publish("update_legacy.zip", {{"marker.txt", "legacy"}}, "legacy");
    const Recorded got = fetch("update_legacy.zip");
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QCOMPARE(file_bytes("marker.txt"), QByteArray("legacy"));
}

void FetchTest::silent_server_times_out() {
    SilentListener listener;
    use_server(listener.port());
    set_network_timeout_ms(500);
    QElapsedTimer clock;
    clock.start();
    const Recorded got = fetch("update_1.0.5.zip");
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!got.result.ok());
    QVERIFY2(got.result.message.contains("timed out"), qPrintable(got.result.message));
    // The kind of the step that failed stays with the fetch's result.
    QCOMPARE(got.result.status, StepStatus::timed_out);
    QVERIFY2(elapsed >= 450 && elapsed < 4000, qPrintable(QString::number(elapsed)));
}

void FetchTest::stop_request_ends_fetch() {
    publish("update_stopped.zip", {{"big.bin", random_bytes(1 << 20, 9)}});
    int blocks = 0;
    const Recorded got =
        fetch("update_stopped.zip", FetchVariant::updater, [&] { return ++blocks > 3; });
    QVERIFY(!got.result.ok());
    QVERIFY2(got.result.message.contains("stopped"), qPrintable(got.result.message));
    QVERIFY(got.progress.size() < 10);
    QVERIFY(!QFile::exists("big.bin"));
}

void FetchTest::refused_login_fails() {
    publish("update_1.0.5.zip", {{"marker.txt", "m"}});
    use_server(ftp_->port(), QStringLiteral("Wrong-pw-for-tests"));
    const Recorded got = fetch("update_1.0.5.zip");
    QVERIFY(!got.result.ok());
    QVERIFY2(got.result.message.contains("login"), qPrintable(got.result.message));
    QVERIFY(!ftp_->commands().contains("CWD"));
    QVERIFY(!QFile::exists("update_1.0.5.zip"));
}

void FetchTest::line_break_in_directory_is_refused() {
    // The directory comes from the version service: it must not smuggle in a command.
    FetchOptions options;
    options.version_code = package_code;
    const StepResult result =
        fetch_package("/pkg\r\nDELE update_1.0.5.zip", "update_1.0.5.zip", options);
    QVERIFY(!result.ok());
    QCOMPARE(ftp_->commands(), (QStringList{"USER", "PASS"}));
}

void FetchTest::settings_readable_by_others_fail() {
    SilentListener listener;
    use_server(listener.port(), FtpServerFixture::password(), false);
    const Recorded got = fetch("update_1.0.5.zip");
    QVERIFY(!got.result.ok());
    QVERIFY(!listener.was_connected());
    QVERIFY2(log_of_this_test().contains("restrict its permissions"),
             qPrintable(log_of_this_test()));
}

void FetchTest::password_appears_in_no_log() {
    // Every fetch of this run, failed or not, has written to these logs.
    const QByteArray test_log = file_bytes(base_ + "/test.log");
    const QByteArray error_log = file_bytes(base_ + "/error.log");
    QVERIFY(test_log.contains("fetching"));
    QCOMPARE(error_log, test_log);
    for (const QString& secret :
         {FtpServerFixture::password(), QStringLiteral("Wrong-pw-for-tests")}) {
        QVERIFY(!test_log.contains(secret.toUtf8()));
        QVERIFY(!error_log.contains(secret.toUtf8()));
    }
}

QTEST_GUILESS_MAIN(FetchTest)
#include "test_fetch.moc"
