// The updater window and its worker against a version service on a free
// port, the real pyftpdlib server and packages signed by the real minisign.
#include "base/network_timeout.h"
#include "installation.h"
#include "tests/support/waiting.h"
#include "updater/download_thread.h"
#include "updater/download_window.h"
#include "updater/updater_setup.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

const QString keyword = QStringLiteral("calligraphy_new_version");
const QString installing = QStringLiteral("软件下载更新中...");

// What the window showed over one run.
struct Seen {
    QStringList names;
    QList<int> progress;
};

} // namespace

class UpdaterRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void installs_the_missing_versions_data();
    void installs_the_missing_versions();
    void nothing_to_install_data();
    void nothing_to_install();
    void failed_fetch_part_way_then_the_next_run_resumes();
    void installs_only_what_the_chain_expects_data();
    void installs_only_what_the_chain_expects();
    void service_failures_data();
    void service_failures();
    void missing_version_file_leaves_the_window_idle();
    void stop_between_blocks_ends_the_run();
    void the_button_restarts_the_controller_data();
    void the_button_restarts_the_controller();
    void the_installed_program_logs_to_test_log_only();

private:
    // Serves the store with the newest version 103 and its chain below it:
    // the shared plain FTP server, or one of its own with `options`.
    void serve();
    void serve(const FtpServerFixture::Options& options);
    void serve_versions();
    // Opens the window on `installation` and waits until the run has ended.
    void run_window(Installation& installation, Seen* seen = nullptr, int timeout_ms = 30000);

    PackageStore store;
    std::unique_ptr<ServiceFixture> service;
    // The server of the running case: the plain one, shared by every case
    // that needs no other, or its own.
    std::unique_ptr<FtpServerFixture> plain_ftp;
    std::unique_ptr<FtpServerFixture> own_ftp;
    FtpServerFixture* ftp = nullptr;
    std::unique_ptr<download> window;
};

void UpdaterRunTest::initTestCase() {
    prepare_updater();
    // The updater's time-out; the cases that wait for a shorter one restore it.
    QCOMPARE(network_timeout_ms(), 6000);
    QString error;
    QVERIFY2(store.make(&error), qPrintable(error));
    plain_ftp = std::make_unique<FtpServerFixture>(store.root(),
                                                   store.root() + QStringLiteral("/commands-plain"),
                                                   FtpServerFixture::Options{});
    QVERIFY2(plain_ftp->start(&error), qPrintable(error));
}

void UpdaterRunTest::cleanup() {
    window.reset();
    own_ftp.reset();
    ftp = nullptr;
    service.reset();
    set_network_timeout_ms(updater_network_timeout_ms);
}

void UpdaterRunTest::serve() {
    serve_versions();
    ftp = plain_ftp.get();
    ftp->clear_commands();
}

void UpdaterRunTest::serve(const FtpServerFixture::Options& options) {
    serve_versions();
    own_ftp = std::make_unique<FtpServerFixture>(
        store.root(), store.root() + QStringLiteral("/commands-") + QTest::currentDataTag(),
        options);
    ftp = own_ftp.get();
    ftp->clear_commands();
    QString error;
    QVERIFY2(ftp->start(&error), qPrintable(error));
}

void UpdaterRunTest::serve_versions() {
    service = std::make_unique<ServiceFixture>();
    service->set_reply(keyword, version_record(103));
    service->set_reply(QStringLiteral("calligraphy_version_2"), version_record(101));
    service->set_reply(QStringLiteral("calligraphy_version_1"), version_record(102));
    service->start_listening();
}

void UpdaterRunTest::run_window(Installation& installation, Seen* seen, int timeout_ms) {
    UpdaterSetup setup;
    setup.version_service_port = service ? service->port() : 1;
    setup.program_directory = installation.program_directory();
    window = std::make_unique<download>(setup);
    if (seen) {
        connect(window->worker(), &downloadThread::download_fliename_signal, this,
                [seen](const QString& name) { seen->names << name; });
        connect(window->worker(), &downloadThread::download_proess_signal, this,
                [seen](int value) { seen->progress << value; });
    }
    window->show();
    QVERIFY(wait_until([&] { return window->pushButton->isVisible(); }, timeout_ms));
    QVERIFY(window->worker()->wait(5000));
}

void UpdaterRunTest::installs_the_missing_versions_data() {
    QTest::addColumn<int>("installed");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("packages");

    QTest::newRow("three behind: the chain asks n = 2, then n = 1")
        << 100 << QStringList{keyword, "calligraphy_version_2", "calligraphy_version_1"}
        << QStringList{package_name(101), package_name(102), package_name(103)};
    QTest::newRow("one behind: no chain request")
        << 102 << QStringList{keyword} << QStringList{package_name(103)};
}

void UpdaterRunTest::installs_the_missing_versions() {
    QFETCH(int, installed);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, packages);
    serve();
    Installation installation(installed);
    installation.configure("127.0.0.1", ftp->port(), store);
    Seen seen;
    run_window(installation, &seen);

    QCOMPARE(window->label->text(), installing);
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新完成"));
    QCOMPARE(window->label_2->text(), packages.last());
    QCOMPARE(window->progressBar->value(), 100);
    QCOMPARE(service->requests(), requests);
    QCOMPARE(service->connections(), 1);
    QCOMPARE(seen.names, packages);
    QCOMPARE(seen.progress.last(), 1000);
    QCOMPARE(seen.progress.count(100), packages.size());
    QCOMPARE(installation.recorded_code(), 103);
    QCOMPARE(file_bytes("program.txt"), QByteArray("103"));
    // Every version was unpacked, oldest first, and its package deleted.
    for (int code = installed + 1; code <= 103; ++code) {
        QVERIFY(QFile::exists(QStringLiteral("notes/%1.txt").arg(code)));
        QVERIFY(!QFile::exists(package_name(code)));
    }
    // Each package's progress runs up from where it starts and ends at 100.
    int previous = 0;
    for (int value : seen.progress.mid(0, seen.progress.size() - 1)) {
        QVERIFY(value >= previous || previous == 100);
        previous = value;
    }
}

void UpdaterRunTest::nothing_to_install_data() {
    QTest::addColumn<int>("installed");
    QTest::newRow("installed is the newest") << 103;
    QTest::newRow("installed is newer than the newest") << 104;
}

void UpdaterRunTest::nothing_to_install() {
    QFETCH(int, installed);
    serve();
    Installation installation(installed);
    installation.configure("127.0.0.1", ftp->port(), store);
    run_window(installation);

    QCOMPARE(window->label->text(), QStringLiteral("    暂无更新"));
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新失败"));
    QCOMPARE(service->requests(), QStringList{keyword});
    QVERIFY(ftp->commands().isEmpty());
    QCOMPARE(installation.recorded_code(), installed);
}

void UpdaterRunTest::failed_fetch_part_way_then_the_next_run_resumes() {
    FtpServerFixture::Options options;
    options.breaks << package_name(102) + QStringLiteral(":1000");
    serve(options);
    Installation installation(100);
    installation.configure("127.0.0.1", ftp->port(), store);
    run_window(installation);

    QCOMPARE(window->label->text(), QStringLiteral("    连接超时"));
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新失败"));
    QCOMPARE(window->label_2->text(), package_name(102));
    QCOMPARE(installation.recorded_code(), 101);
    QCOMPARE(file_bytes("program.txt"), QByteArray("101"));
    QVERIFY(!QFile::exists("notes/102.txt"));
    // The run ended at the failure: nothing was asked after it.
    QCOMPARE(service->requests(),
             (QStringList{keyword, "calligraphy_version_2", "calligraphy_version_1"}));

    // The next run, against a server without the break, continues from the
    // version recorded.
    window.reset();
    service.reset();
    own_ftp.reset();
    serve();
    installation.configure("127.0.0.1", ftp->port(), store);
    run_window(installation);
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新完成"));
    QCOMPARE(service->requests(), (QStringList{keyword, "calligraphy_version_1"}));
    QCOMPARE(installation.recorded_code(), 103);
    QCOMPARE(file_bytes("program.txt"), QByteArray("103"));
}

void UpdaterRunTest::installs_only_what_the_chain_expects_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("installed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QStringList>("requests");

    const QString unknown = QStringLiteral("   发生未知异常");
    const QString timed_out = QStringLiteral("    连接超时");
    QTest::newRow("newest far more than 10 versions ahead")
        << "far ahead" << 100 << unknown << 100 << QStringList{keyword};
    QTest::newRow("the chain names an older, correctly signed package")
        << "older package in the chain" << 100 << timed_out << 101
        << QStringList{keyword, "calligraphy_version_2", "calligraphy_version_1"};
    QTest::newRow("the newest names the installed package")
        << "installed package as the newest" << 102 << timed_out << 102 << QStringList{keyword};
    // A record that cannot be recorded whole is refused before anything is fetched.
    QTest::newRow("a version that cannot be recorded")
        << "version file not writable" << 100 << unknown << 100 << QStringList{keyword};
    QTest::newRow("the newest record with a control character")
        << "control character" << 100 << unknown << 100 << QStringList{keyword};
    QTest::newRow("a chain record of six fields")
        << "six fields" << 100 << unknown << 100 << QStringList{keyword, "calligraphy_version_2"};
}

void UpdaterRunTest::installs_only_what_the_chain_expects() {
    QFETCH(QString, fault);
    QFETCH(int, installed);
    QFETCH(QString, label);
    QFETCH(int, recorded);
    QFETCH(QStringList, requests);
    service = std::make_unique<ServiceFixture>();
    service->set_reply(keyword, version_record(103));
    service->set_reply(QStringLiteral("calligraphy_version_2"), version_record(101));
    service->set_reply(QStringLiteral("calligraphy_version_1"), version_record(102));
    if (fault == "far ahead")
        service->set_reply(keyword, "100100*update_1.0.3.zip*x*y*/software/x64*9.9.9*1\r\n");
    else if (fault == "older package in the chain")
        service->set_reply("calligraphy_version_1",
                           "102*update_1.0.1.zip*x*y*/software/x64*1.0.2*1\r\n");
    else if (fault == "installed package as the newest")
        service->set_reply(keyword, "103*update_1.0.1.zip*x*y*/software/x64*1.0.3*1\r\n");
    else if (fault == "control character")
        service->set_reply(keyword, "103*update_1.0.3.zip*x*fix\x1b[2J*/software/x64*1.0.3*1\r\n");
    else if (fault == "six fields")
        service->set_reply("calligraphy_version_2",
                           "101*update_1.0.1.zip*x*y*/software/x64*1.0.1\r\n");
    service->start_listening();
    ftp = plain_ftp.get();
    ftp->clear_commands();
    // A version file that every check reads but no rewrite can store a record in.
    QByteArray version_file = software_version_file(installed);
    if (fault == "version file not writable")
        version_file.replace(QByteArray("<version_number>1.0.") +
                                 QByteArray::number(installed - 100) + "</version_number>",
                             "");
    Installation installation(installed, version_file);
    installation.configure("127.0.0.1", ftp->port(), store);
    run_window(installation);

    QCOMPARE(window->label->text(), label);
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新失败"));
    QCOMPARE(installation.recorded_code(), recorded);
    QCOMPARE(service->requests(), requests);
    if (fault == "far ahead" || fault == "version file not writable" ||
        fault == "control character" || fault == "six fields")
        QVERIFY2(ftp->commands().isEmpty(), qPrintable(ftp->commands().join(' ')));
    // Nothing past the failure: the refused package is not unpacked.
    QCOMPARE(file_bytes("program.txt"),
             recorded > installed ? QByteArray::number(recorded) : QByteArray());
    QVERIFY(!QFile::exists("notes/102.txt"));
}

void UpdaterRunTest::service_failures_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("min_ms");
    QTest::addColumn<int>("max_ms");

    // The release channel spelt with capitals selects no keyword: nothing is
    // sent and the receive waits the full time-out, here 0.5 s.
    QTest::newRow("release_status TRUE times out") << "release_status TRUE"
                                                   << "    连接超时" << 450 << 2500;
    QTest::newRow("unresolvable host") << "unresolvable"
                                       << "    服务器异常" << 0 << 9000;
    QTest::newRow("refused connection") << "refused"
                                        << "    网络异常" << 0 << 3000;
    QTest::newRow("version file lacking version_bit") << "no version_bit"
                                                      << "   发生未知异常" << 0 << 3000;
    QTest::newRow("reply whose code is not a number") << "bad reply"
                                                      << "   发生未知异常" << 0 << 3000;
    QTest::newRow("chain reply naming another version") << "wrong chain version"
                                                        << "   发生未知异常" << 0 << 3000;
    QTest::newRow("reply with too few fields") << "five fields"
                                               << "   发生未知异常" << 0 << 3000;
}

void UpdaterRunTest::service_failures() {
    QFETCH(QString, setup);
    QFETCH(QString, label);
    QFETCH(int, min_ms);
    QFETCH(int, max_ms);

    service = std::make_unique<ServiceFixture>();
    service->set_reply(keyword, version_record(103));
    service->set_reply("calligraphy_version_2", version_record(101));
    QByteArray version_file = software_version_file(100);
    QString host = QStringLiteral("127.0.0.1");
    if (setup == "release_status TRUE") {
        version_file = software_version_file(100, "TRUE");
        set_network_timeout_ms(500);
    } else if (setup == "no version_bit")
        version_file = software_version_file(100, "true", QString());
    else if (setup == "unresolvable")
        host = QStringLiteral("no-such-host.invalid");
    else if (setup == "bad reply")
        service->set_reply(keyword, "abc*update_1.0.3.zip*x*y*/software/x64*1.0.3*1\r\n");
    else if (setup == "wrong chain version")
        service->set_reply("calligraphy_version_2", version_record(103));
    else if (setup == "five fields")
        service->set_reply(keyword, "101*update_1.0.1.zip*x*y\r\n");
    service->start_listening();
    quint16 port = service->port();
    if (setup == "refused") {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    Installation installation(100, version_file);
    installation.configure(host, 1, store);

    UpdaterSetup updater_setup;
    updater_setup.version_service_port = port;
    updater_setup.program_directory = installation.program_directory();
    QElapsedTimer clock;
    clock.start();
    window = std::make_unique<download>(updater_setup);
    QVERIFY(wait_until(
        [&] { return window->pushButton->isVisible() || window->label->text() != installing; },
        max_ms + 2000));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(window->label->text(), label);
    QCOMPARE(window->pushButton->text(), QStringLiteral("更新失败"));
    QVERIFY2(elapsed >= min_ms && elapsed <= max_ms, qPrintable(QString::number(elapsed)));
    QCOMPARE(installation.recorded_code(), 100);
    if (setup == "release_status TRUE")
        QVERIFY(service->requests().isEmpty());
}

void UpdaterRunTest::missing_version_file_leaves_the_window_idle() {
    serve();
    Installation installation(100);
    installation.configure("127.0.0.1", ftp->port(), store);
    QFile::remove("version_info/current_version.xml");
    UpdaterSetup setup;
    setup.version_service_port = service->port();
    window = std::make_unique<download>(setup);
    window->show();
    QTest::qWait(1000);
    QVERIFY(!window->worker()->isRunning());
    QCOMPARE(service->connections(), 0);
    QCOMPARE(window->label->text(), installing);
    QCOMPARE(window->progressBar->value(), 0);
    QVERIFY(window->label_2->text().isEmpty());
    QVERIFY(!window->pushButton->isVisible());
}

void UpdaterRunTest::stop_between_blocks_ends_the_run() {
    serve();
    Installation installation(100);
    installation.configure("127.0.0.1", ftp->port(), store);
    UpdaterSetup setup;
    setup.version_service_port = service->port();
    setup.program_directory = installation.program_directory();
    window = std::make_unique<download>(setup);
    downloadThread* worker = window->worker();
    // The operator closes the window while the first package arrives.
    connect(
        worker, &downloadThread::download_proess_signal, worker,
        [this](int value) {
            if (value > 0 && value < 100)
                QMetaObject::invokeMethod(window.get(), "close", Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
    window->show();
    QVERIFY(wait_until([&] { return worker->isFinished(); }, 10000));
    QVERIFY(!window->isVisible());
    QVERIFY(window->progressBar->value() < 100);
    QCOMPARE(service->requests(), (QStringList{keyword, "calligraphy_version_2"}));
    QCOMPARE(installation.recorded_code(), 100);
    QVERIFY(!QFile::exists("program.txt"));
    QTest::qWait(1500);
    QVERIFY(installation.controller_starts().isEmpty());
}

void UpdaterRunTest::the_button_restarts_the_controller_data() {
    QTest::addColumn<int>("installed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("started");

    QTest::newRow("after success, the button") << 102 << "button" << true;
    QTest::newRow("after failure, the button") << 103 << "button" << true;
    QTest::newRow("after success, the close button") << 102 << "close" << false;
    QTest::newRow("after failure, Escape") << 103 << "escape" << false;
}

void UpdaterRunTest::the_button_restarts_the_controller() {
    QFETCH(int, installed);
    QFETCH(QString, ending);
    QFETCH(bool, started);
    serve();
    Installation installation(installed);
    installation.configure("127.0.0.1", ftp->port(), store);
    run_window(installation);
    QCOMPARE(window->pushButton->text(),
             installed < 103 ? QStringLiteral("更新完成") : QStringLiteral("更新失败"));

    QElapsedTimer clock;
    clock.start();
    if (ending == "button")
        QTest::mouseClick(window->pushButton, Qt::LeftButton);
    else if (ending == "close")
        window->close();
    else
        QTest::keyClick(window.get(), Qt::Key_Escape);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!window->isVisible());
    if (started) {
        // The window closes first; the controller starts about 1 s later.
        QVERIFY2(elapsed >= 900 && elapsed <= 2500, qPrintable(QString::number(elapsed)));
        QVERIFY(wait_until([&] { return !installation.controller_starts().isEmpty(); }, 5000));
        // Started once, from the updater's working directory, with no arguments.
        QCOMPARE(installation.controller_starts(),
                 (QStringList{QDir(installation.path()).canonicalPath(), "0"}));
    } else {
        QTest::qWait(1500);
        QVERIFY(installation.controller_starts().isEmpty());
    }
}

void UpdaterRunTest::the_installed_program_logs_to_test_log_only() {
    serve();
    Installation installation(103);
    installation.configure("127.0.0.1", ftp->port(), store);
    QProcess update;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ROZO_VERSION_SERVICE_PORT", QString::number(service->port()));
    update.setProcessEnvironment(environment);
    update.setWorkingDirectory(installation.path());
    // The program works in its own folder: it is installed in the installation.
    const QString program = QDir(installation.path()).filePath(QStringLiteral("update"));
    QVERIFY(QFile::copy(QStringLiteral(ROZO_STAGE_DIR "/update"), program));
    update.start(program, QStringList());
    QVERIFY2(update.waitForStarted(30000), qPrintable(update.errorString()));
    // Nothing to install: the run ends at once and the window waits.
    const bool logged = wait_until(
        [] { return file_bytes("test.log").contains("no update: the newest version is 103"); },
        10000);
    const QStringList requests = service->requests();
    update.kill();
    update.waitForFinished(5000);
    QVERIFY(logged);
    QCOMPARE(requests, QStringList{keyword});
    QVERIFY(!QFile::exists("error.log"));
}

QTEST_MAIN(UpdaterRunTest)
#include "test_updater_run.moc"
