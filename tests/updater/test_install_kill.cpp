// A real install killed at every moment: the updater, started as the installed
// program, fetches a signed package from the real FTP server that replaces the
// updater itself, and a preloaded library kills it (SIGKILL) at the N-th call
// that changes the installation. The next start must leave all old files with
// the old version, or all new ones with the new version, and no leftovers.
#include "base/logging.h"
#include "tests/support/waiting.h"
#include "tests/updates/fixtures.h"
#include "updates/install_transaction.h"
#include "updates/version_file.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString keyword = QStringLiteral("calligraphy_new_version");
const QByteArray new_updater = "#!/bin/sh\necho new updater\n";
const QByteArray new_notes = "notes of 1.0.1\n";

QByteArray version_file(int code) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version_info>\n"
                          "    <version version_code=\"%1\"/>\n"
                          "    <version_bit>64</version_bit>\n"
                          "    <release_status>true</release_status>\n"
                          "    <version_name>update_1.0.0.zip</version_name>\n"
                          "    <version_date>2024-05-01</version_date>\n"
                          "    <update_info>first release</update_info>\n"
                          "    <update_package_address>/software</update_package_address>\n"
                          "    <version_number>1.0.0</version_number>\n"
                          "    <package_size>0</package_size>\n</version_info>\n")
        .arg(code)
        .toUtf8();
}

int recorded_code(const QString& root) {
    return int(VersionFile::load(root + "/" + software_version_path(), VersionFileKind::software)
                   .file.version_code()
                   .value_or(-1));
}

// What is wrong with the installation at `root`; empty when it is whole:
// version 100 with every old file, or 101 with every new one, and nothing
// an install leaves behind.
QString inconsistency(const QString& root, const QByteArray& old_updater) {
    QStringList problems;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith(".unpack") || name.endsWith(".old") || name.endsWith(".part") ||
            name.endsWith(".new") || name.endsWith(".zip"))
            problems << "left behind: " + QDir(root).relativeFilePath(it.filePath());
    }
    const int code = recorded_code(root);
    const QByteArray updater = file_bytes(root + "/update");
    const QByteArray program = file_bytes(root + "/program.txt");
    const bool has_notes = QFile::exists(root + "/notes/101.txt");
    if (code == 100) {
        if (updater != old_updater || program != "100" || has_notes)
            problems << "version 100 with new files";
    } else if (code == 101) {
        if (updater != new_updater || program != "101" ||
            file_bytes(root + "/notes/101.txt") != new_notes)
            problems << "version 101 with old files";
        if (!QFileInfo(root + "/update").isExecutable())
            problems << "the new updater is not executable";
    } else {
        problems << QStringLiteral("the version file reads %1").arg(code);
    }
    return problems.join("; ");
}

} // namespace

class InstallKillTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killed_at_every_moment_data();
    void killed_at_every_moment();
    void each_program_recovers_at_its_start_data();
    void each_program_recovers_at_its_start();

private:
    // A fresh installation at version 100 holding the real updater.
    QString fresh_installation();
    // Starts the installed updater under the killing library.
    void start(QProcess& process, const QString& root, const QString& program,
               const QString& kill_at, const QString& trace = QString());
    // Runs the updater killed after (or before) the `at`-th counted call.
    void run_killed(const QString& root, int at, const QString& when);

    QString base_;
    MinisignKeys keys_;
    std::unique_ptr<FtpServerFixture> ftp_;
    std::unique_ptr<ServiceFixture> service_;
    QByteArray old_updater_;
    QStringList calls_; // every counted call of an install that runs to its end
    int installations_ = 0;
};

void InstallKillTest::initTestCase() {
    base_ = QDir::currentPath();
    QDir(base_ + "/store").removeRecursively();
    QDir(base_ + "/runs").removeRecursively();
    QDir().mkpath(base_ + "/store/software");
    QString error;
    QVERIFY2(make_minisign_keys(base_ + "/store/keys", &keys_, &error), qPrintable(error));
    // Version 101 replaces the updater and a file, and adds one in a new folder.
    const QString package = base_ + "/store/software/update_1.0.1.zip";
    QVERIFY2(
        make_zip(
            package,
            {{"update", new_updater, 0755}, {"program.txt", "101"}, {"notes/101.txt", new_notes}},
            &error),
        qPrintable(error));
    QVERIFY2(minisign_sign_package(keys_, package, 101, PackageKind::software, &error),
             qPrintable(error));
    ftp_ = std::make_unique<FtpServerFixture>(base_ + "/store", base_ + "/commands",
                                              FtpServerFixture::Options{});
    QVERIFY2(ftp_->start(&error), qPrintable(error));
    service_ = std::make_unique<ServiceFixture>();
    service_->set_reply(keyword, "101*update_1.0.1.zip*2024-06-01*fixes*/software*1.0.1*300\r\n");
    service_->start_listening();
    old_updater_ = file_bytes(ROZO_STAGE_DIR "/update");
    QVERIFY(!old_updater_.isEmpty());

    // The whole install once, every counted call traced.
    const QString root = fresh_installation();
    const QString trace = base_ + "/trace";
    QFile::remove(trace);
    QProcess update;
    start(update, root, "update", QString(), trace);
    const bool installed = wait_until(
        [&] {
            return recorded_code(root) == 101 && !QFile::exists(root + "/.unpack") &&
                   !QFile::exists(root + "/update_1.0.1.zip.part");
        },
        20000);
    update.kill();
    update.waitForFinished(5000);
    QVERIFY2(installed, file_bytes(root + "/test.log").constData());
    QVERIFY2(inconsistency(root, old_updater_).isEmpty(),
             qPrintable(inconsistency(root, old_updater_)));
    calls_ = QString::fromUtf8(file_bytes(trace)).split('\n', Qt::SkipEmptyParts);
    QVERIFY(calls_.size() > 10);
}

QString InstallKillTest::fresh_installation() {
    const QString root = QStringLiteral("%1/runs/%2").arg(base_).arg(++installations_);
    QDir().mkpath(root + "/version_info");
    write_file(root + "/" + software_version_path(), version_file(100));
    write_file(root + "/program.txt", "100");
    write_settings(root + "/settings.ini", "127.0.0.1", ftp_->port(), FtpServerFixture::user(),
                   FtpServerFixture::password(), keys_.public_key_line);
    QFile::copy(ROZO_STAGE_DIR "/update", root + "/update");
    return root;
}

void InstallKillTest::start(QProcess& process, const QString& root, const QString& program,
                            const QString& kill_at, const QString& trace) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ROZO_VERSION_SERVICE_PORT", QString::number(service_->port()));
    environment.insert("LD_PRELOAD", ROZO_KILL_SHIM);
    // A sanitizer's runtime would otherwise insist on coming first.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    environment.insert("ROZO_KILL_ROOT", root);
    if (!kill_at.isEmpty()) {
        const QStringList parts = kill_at.split(' ');
        environment.insert("ROZO_KILL_WHEN", parts.at(0));
        environment.insert("ROZO_KILL_AT", parts.at(1));
    }
    if (!trace.isEmpty())
        environment.insert("ROZO_KILL_TRACE", trace);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(root + "/" + program, QStringList());
    // A loaded machine can take seconds to fork a sanitized test process; the
    // reason is printed when the start does fail.
    QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
}

void InstallKillTest::run_killed(const QString& root, int at, const QString& when) {
    QProcess update;
    start(update, root, "update", QStringLiteral("%1 %2").arg(when).arg(at));
    QVERIFY2(update.waitForFinished(20000), "the updater never reached the moment");
    QCOMPARE(update.exitStatus(), QProcess::CrashExit);
}

void InstallKillTest::killed_at_every_moment_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("when");
    // Before a call the disk stands as after the one before it, so the first
    // call's before and every call's after are all the moments there are.
    QTest::newRow(qPrintable("before " + calls_.first())) << 1 << "before";
    for (int i = 0; i < calls_.size(); ++i)
        QTest::newRow(qPrintable("after " + calls_.at(i))) << i + 1 << "after";
}

void InstallKillTest::killed_at_every_moment() {
    QFETCH(int, at);
    QFETCH(QString, when);
    const QString root = fresh_installation();
    run_killed(root, at, when);
    // The next start: what both programs run before anything else.
    const Recovery recovery = recover_install(root);
    QVERIFY2(recovery.outcome != RecoveryOutcome::failed, qPrintable(recovery.result.message));
    const QString wrong = inconsistency(root, old_updater_);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void InstallKillTest::each_program_recovers_at_its_start_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("call"); // the call after which the updater is killed
    QTest::newRow("the controller, the updater moved aside") << "Rozovoreziz"
                                                             << "rename /update";
    QTest::newRow("the updater, its journal just written") << "update"
                                                           << "rename /.unpack/journal.new";
}

void InstallKillTest::each_program_recovers_at_its_start() {
    QFETCH(QString, program);
    QFETCH(QString, call);
    int at = 0;
    for (const QString& line : calls_) {
        if (line.section(' ', 1) == call)
            at = line.section(' ', 0, 0).toInt();
    }
    QVERIFY2(at > 0, qPrintable(calls_.join('\n')));
    const QString root = fresh_installation();
    if (program == "Rozovoreziz")
        QVERIFY(QFile::copy(ROZO_STAGE_DIR "/Rozovoreziz", root + "/Rozovoreziz"));
    run_killed(root, at, "after");
    QVERIFY(!inconsistency(root, old_updater_).isEmpty());
    QProcess started;
    start(started, root, program, QString());
    const bool recovered = wait_until(
        [&] {
            return file_bytes(root + "/test.log").contains("an interrupted install was finished");
        },
        20000);
    started.kill();
    started.waitForFinished(5000);
    QVERIFY2(recovered, file_bytes(root + "/test.log").constData());
    QCOMPARE(recorded_code(root), 101);
    QFile::remove(root + "/Rozovoreziz");
    const QString wrong = inconsistency(root, old_updater_);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(InstallKillTest)
#include "test_install_kill.moc"
