// Faults end to end: the updater window and its worker against a real
// pyftpdlib server killed mid-transfer or serving a package signed with the
// wrong key, and a version file rewritten on a disk that fills up. Each must
// end in bounded time with nothing lost: no entry unpacked, no package or
// partial file left, the old version file intact.
#include "tests/support/waiting.h"
#include "tests/updater/installation.h"
#include "updater/download_thread.h"
#include "updater/download_window.h"
#include "updater/updater_setup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

const QString keyword = QStringLiteral("calligraphy_new_version");

// The version service's record of 101 in `directory`.
QByteArray record_101(const QString& directory) {
    return QStringLiteral("101*update_1.0.1.zip*2024-06-01*fixes*%1*1.0.1*4096\r\n")
        .arg(directory)
        .toUtf8();
}

// The installation's files other than what an installation at 100 holds.
QStringList left_behind() {
    QStringList files;
    const QStringList kept = {"settings.ini", "version_info", "bin", "image"};
    for (const QString& name : QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System)) {
        if (!kept.contains(name))
            files << name;
    }
    return files;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void updater_fault_leaves_the_installation_data();
    void updater_fault_leaves_the_installation();
    void full_disk_keeps_the_old_version_file_data();
    void full_disk_keeps_the_old_version_file();

private:
    QTemporaryDir store;
    MinisignKeys keys;
    std::unique_ptr<ServiceFixture> service;
    std::unique_ptr<FtpServerFixture> ftp;
    std::unique_ptr<download> window;
};

void TestFaults::initTestCase() {
    prepare_updater();
    QString error;
    QVERIFY2(make_minisign_keys(store.filePath("keys"), &keys, &error), qPrintable(error));
    MinisignKeys other;
    QVERIFY2(make_minisign_keys(store.filePath("other"), &other, &error), qPrintable(error));
    // Large enough that the transfer is still running when the server dies.
    const QVector<ZipEntry> entries = {{"program.txt", "101"},
                                       {"notes/101.txt", random_bytes(8 * 1024 * 1024, 101)}};
    for (const QString directory : {"good", "foreign"}) {
        QDir().mkpath(store.filePath(directory));
        const QString package = store.filePath(directory + "/update_1.0.1.zip");
        QVERIFY2(make_zip(package, entries, &error), qPrintable(error));
        QVERIFY2(minisign_sign_package(directory == QLatin1String("good") ? keys : other, package,
                                       101, PackageKind::software, &error),
                 qPrintable(error));
    }
}

void TestFaults::cleanup() {
    window.reset();
    service.reset();
    ftp.reset();
}

void TestFaults::updater_fault_leaves_the_installation_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("kill_server");
    QTest::addColumn<QString>("logged");
    QTest::newRow("FTP server killed mid-transfer")
        << "/good" << true << "the FTP server closed the control connection";
    QTest::newRow("package signed with another key")
        << "/foreign" << false << "is not unpacked: the package was signed with key";
}

void TestFaults::updater_fault_leaves_the_installation() {
    QFETCH(QString, directory);
    QFETCH(bool, kill_server);
    QFETCH(QString, logged);
    const qint64 log_mark = QFileInfo("test.log").size();
    service = std::make_unique<ServiceFixture>();
    service->set_reply(keyword, record_101(directory));
    service->start_listening();
    ftp = std::make_unique<FtpServerFixture>(store.path(), store.filePath("commands.log"),
                                             FtpServerFixture::Options());
    QString error;
    QVERIFY2(ftp->start(&error), qPrintable(error));
    const QString log_path = QFileInfo("test.log").absoluteFilePath();
    Installation installation(100);
    write_settings("settings.ini", "127.0.0.1", ftp->port(), FtpServerFixture::user(),
                   FtpServerFixture::password(), keys.public_key_line);

    UpdaterSetup setup;
    setup.version_service_port = service->port();
    setup.program_directory = installation.program_directory();
    QElapsedTimer clock;
    clock.start();
    window = std::make_unique<download>(setup);
    // The worker reports progress per block; the first one kills the server
    // (SIGKILL, from the worker's own thread, so the transfer is under way).
    const qint64 server = ftp->process_id();
    std::atomic<bool> killed{false};
    if (kill_server) {
        connect(
            window->worker(), &downloadThread::download_proess_signal, window->worker(),
            [&](int percent) {
                if (percent > 0 && percent < 100 && !killed.exchange(true))
                    ::kill(static_cast<pid_t>(server), SIGKILL);
            },
            Qt::DirectConnection);
    }
    window->show();
    QVERIFY(wait_until([&] { return window->pushButton->isVisible(); }, 30000));
    QVERIFY(window->worker()->wait(5000));
    // Well inside the updater's 6 s step time-out: a dead server is noticed at once.
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(killed.load(), kill_server);
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新失败"));
    QCOMPARE(installation.recorded_code(), 100);
    QCOMPARE(left_behind(), QStringList());
    const QString log = QString::fromUtf8(file_bytes(log_path).mid(log_mark));
    QVERIFY2(log.contains(logged), qPrintable(log));
}

void TestFaults::full_disk_keeps_the_old_version_file_data() {
    QTest::addColumn<QString>("disk");
    QTest::newRow("file size limit") << "limit";
    QTest::newRow("small tmpfs") << "tmpfs";
}

void TestFaults::full_disk_keeps_the_old_version_file() {
    QFETCH(QString, disk);
    const QString helper = QStringLiteral(ROZO_FAULT_HELPER);
    QTemporaryDir scratch;
    const QString old_path = scratch.filePath("old.xml");
    const QByteArray old_file = software_version_file(104);
    {
        QFile file(old_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old_file);
    }
    QProcess process;
    if (disk == QLatin1String("limit")) {
        // Every write past 64 bytes fails, as on a disk that is full.
        const QString path = scratch.filePath("current_version.xml");
        QVERIFY(QFile::copy(old_path, path));
        process.start(helper, {path, "64"});
        QVERIFY(process.waitForFinished(10000));
        const QByteArray output = process.readAllStandardError();
        QVERIFY2(process.exitCode() == 3, output.constData());
        QVERIFY2(output.contains("cannot write the version file"), output.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old_file);
        QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"current_version.xml", "old.xml"}));
        return;
    }
    // A 16 KiB tmpfs in a mount namespace of its own, filled up after the
    // old file was copied in; the shell reports what the namespace holds.
    const QString mount_point = scratch.filePath("disk");
    QVERIFY(QDir().mkpath(mount_point));
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 42\n"
                       "cp \"$2\" \"$1/current_version.xml\"\n"
                       "cat /dev/zero > \"$1/filler\" 2>/dev/null\n"
                       "\"$3\" \"$1/current_version.xml\"; echo \"rewrite $?\"\n"
                       "cmp -s \"$2\" \"$1/current_version.xml\" && echo intact\n"
                       "ls -A \"$1\"\n");
    const QStringList namespace_options = geteuid() == 0
                                              ? QStringList{"--mount"}
                                              : QStringList{"--user", "--map-root-user", "--mount"};
    process.start("unshare", namespace_options + QStringList{"sh", "-c", script, "sh", mount_point,
                                                             old_path, helper});
    QVERIFY(process.waitForFinished(10000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() == 42 ||
        process.error() == QProcess::FailedToStart || !output.contains(QLatin1String("rewrite")))
        QSKIP(qPrintable("no tmpfs can be mounted here: " + output + errors));
    QVERIFY2(errors.contains(QLatin1String("No space left on device")), qPrintable(errors));
    QCOMPARE(output.split('\n', Qt::SkipEmptyParts),
             (QStringList{"rewrite 3", "intact", "current_version.xml", "filler"}));
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
