// The cross-cutting helpers: the log record, the catch-all, settings,
// operator messages from a worker, and the polling wait.
#include "base/guarded.h"
#include "base/local_file.h"
#include "base/logging.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "base/settings.h"
#include "base/wait_clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {
QString read_all(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void write_settings(const QString& text, QFile::Permissions permissions) {
    QFile file("settings.ini");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
    file.close();
    file.setPermissions(permissions);
}
} // namespace

class TestBase : public QObject {
    Q_OBJECT
private slots:
    void log_record_format();
    void repeated_records_are_summarised();
    void long_repeats_are_counted_every_few_seconds();
    void catch_all_logs_and_ends_the_step();
    void settings_are_read();
    void settings_open_to_others_are_not_trusted_data();
    void settings_open_to_others_are_not_trusted();
    void settings_not_ours_alone_are_not_trusted_data();
    void settings_not_ours_alone_are_not_trusted();
    void extra_ports_that_cannot_be_read();
    void missing_settings_give_no_values();
    void ranged_integers_data();
    void ranged_integers();
    void local_files_are_replaced_data();
    void local_files_are_replaced();
    void stale_new_files_are_removed();
    void worker_message_waits_for_the_gui_thread();
    void polling_wait_ends_data();
    void polling_wait_ends();
    void wait_deadline_runs_on_the_wait_clock();
    void a_bound_ends_when_the_wait_clock_passes_it_data();
    void a_bound_ends_when_the_wait_clock_passes_it();
};

void TestBase::log_record_format() {
    QFile::remove("test.log");
    QFile::remove("error.log");
    install_log_files({"test.log", "error.log"});
    const int line = __LINE__ + 1;
    log_info(QStringLiteral("串口 opened"));
    uninstall_log_files();
    const QString record = read_all("test.log");
    const QRegularExpression format(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}\\]\\[\\d+\\]"
                       "\\[test_base\\.cpp\\]\\[line: %1\\]\\[INFO\\] ## 串口 opened\\n$")
            .arg(line));
    QVERIFY2(format.match(record).hasMatch(), qPrintable(record));
    QCOMPARE(read_all("error.log"), record);
}

// Through the files: a burst interrupted by another record is summarised at
// close, in both files alike, attributed to the repeated record's line.
void TestBase::repeated_records_are_summarised() {
    QFile::remove("test.log");
    QFile::remove("error.log");
    install_log_files({"test.log", "error.log"});
    const int line = __LINE__ + 2;
    for (int i = 0; i < 1000; ++i)
        log_info(QStringLiteral("frame of %1 bytes is too short").arg(3 + i % 3));
    log_info(QStringLiteral("port closed"));
    uninstall_log_files();
    const QString log = read_all("test.log");
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].endsWith(
                 QStringLiteral("[line: %1][INFO] ## frame of 3 bytes is too short").arg(line)),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(QStringLiteral("## port closed")), qPrintable(lines[1]));
    const QRegularExpression summary(
        QStringLiteral("\\[line: %1\\]\\[INFO\\] ## repeated 999 times in (under 1 s|\\d+ s): "
                       "frame of 3–5 bytes is too short$")
            .arg(line));
    QVERIFY2(summary.match(lines[2]).hasMatch(), qPrintable(lines[2]));
    QCOMPARE(read_all("error.log"), log);
}

void TestBase::long_repeats_are_counted_every_few_seconds() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
    QElapsedTimer clock;
    clock.start();
    int logged = 0;
    while (clock.elapsed() < 5600) {
        log_info(QStringLiteral("frame too short"));
        ++logged;
        pause_for(20ms);
    }
    uninstall_log_files();
    const QStringList lines = read_all("test.log").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QRegularExpression count(
        QStringLiteral("## repeated (\\d+) times in (under 1 s|\\d+ s): frame too short$"));
    const int first = count.match(lines[1]).captured(1).toInt();
    const int second = count.match(lines[2]).captured(1).toInt();
    QCOMPARE(1 + first + second, logged);
    // The first count covers about five seconds of repeats.
    const auto at = [](const QString& record) {
        return QDateTime::fromString(record.mid(1, 23), QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    };
    const qint64 span = at(lines[0]).msecsTo(at(lines[1]));
    QVERIFY2(span >= 4900 && span <= 5500, qPrintable(QString::number(span)));
}

void TestBase::catch_all_logs_and_ends_the_step() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
    bool after_failure = false;
    const int line = __LINE__ + 1;
    const bool ran = run_guarded([&] {
        fail("no such glyph");
        after_failure = true;
    });
    QVERIFY(run_guarded([] {}));
    uninstall_log_files();
    QVERIFY(!ran);
    QVERIFY(!after_failure);
    const QString log = read_all("test.log");
    QVERIFY2(log.contains(QStringLiteral("[line: %1][INFO] ## no such glyph").arg(line)),
             qPrintable(log));
}

void TestBase::settings_are_read() {
    write_settings(
        "[update]\nhostIp=10.0.0.5\nhostPort=2121\nftpUserName=arm\nftpPassward=s3cret\n"
        "packagePublicKey=RWQkey\nmaxPackageMiB=100\n[serial]\nextraPorts=/tmp/a, /tmp/b\n"
        "[brush]\ndepthMargin=3\n[writing]\nmaxCharacters=12\n",
        QFile::ReadOwner | QFile::WriteOwner);
    const Settings settings = load_settings();
    QCOMPARE(settings.host_ip, QStringLiteral("10.0.0.5"));
    QCOMPARE(settings.host_port, 2121);
    QCOMPARE(settings.ftp_user_name, QStringLiteral("arm"));
    QCOMPARE(settings.ftp_password, QStringLiteral("s3cret"));
    QVERIFY(settings.password_issue.isEmpty());
    QCOMPARE(settings.package_public_key, QStringLiteral("RWQkey"));
    QCOMPARE(settings.extra_ports, (QStringList{"/tmp/a", "/tmp/b"}));
    QCOMPARE(settings.max_characters, 12);
    QCOMPARE(settings.depth_margin, 3);
    // Unset, the unpacking bound follows the package's: four times it.
    QCOMPARE(settings.max_package_mib, 100);
    QCOMPARE(settings.max_unpacked_mib, 400);
}

void TestBase::extra_ports_that_cannot_be_read() {
    // A stored list that claims 2^31 - 1 entries.
    write_settings("[update]\nhostIp=10.0.0.5\n[serial]\n"
                   "extraPorts=@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)\n",
                   QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove("test.log");
    install_log_files({"test.log"});
    const Settings settings = load_settings();
    uninstall_log_files();
    QCOMPARE(settings.host_ip, QStringLiteral("10.0.0.5"));
    QVERIFY(settings.extra_ports.isEmpty());
    QVERIFY2(read_all("test.log").contains("extraPorts in settings.ini cannot be read"),
             qPrintable(read_all("test.log")));
}

void TestBase::settings_open_to_others_are_not_trusted_data() {
    QTest::addColumn<int>("others");       // permission bits beyond the owner's
    QTest::addColumn<bool>("password_ok"); // the password is taken
    QTest::addColumn<bool>("key_ok");      // the package key is taken

    QTest::newRow("owner only") << 0 << true << true;
    QTest::newRow("readable by group") << int(QFile::ReadGroup) << false << true;
    QTest::newRow("readable by others") << int(QFile::ReadOther) << false << true;
    QTest::newRow("writable by group") << int(QFile::WriteGroup) << false << false;
    QTest::newRow("writable by others") << int(QFile::WriteOther) << false << false;
}

void TestBase::settings_open_to_others_are_not_trusted() {
    QFETCH(int, others);
    QFETCH(bool, password_ok);
    QFETCH(bool, key_ok);
    write_settings("[update]\nhostIp=10.0.0.5\nftpPassward=s3cret\npackagePublicKey=RWQkey\n",
                   QFile::ReadOwner | QFile::WriteOwner | QFile::Permissions(others));
    const Settings settings = load_settings();
    QCOMPARE(settings.host_ip, QStringLiteral("10.0.0.5"));
    QCOMPARE(settings.ftp_password, password_ok ? QStringLiteral("s3cret") : QString());
    QCOMPARE(settings.password_issue.contains("chmod 600"), !password_ok);
    QVERIFY(!settings.password_issue.contains("s3cret"));
    QCOMPARE(settings.package_public_key, key_ok ? QStringLiteral("RWQkey") : QString());
    QCOMPARE(settings.public_key_issue.contains("packagePublicKey"), !key_ok);
}

void TestBase::settings_not_ours_alone_are_not_trusted_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("issue"); // empty: trusted

    QTest::newRow("a private file of ours in a private directory") << "ours"
                                                                   << "";
    QTest::newRow("owned by another user, mode 600") << "other owner"
                                                     << "is owned by user";
    QTest::newRow("a link to a private file") << "link"
                                              << "is a symbolic link";
    QTest::newRow("in a directory others can write") << "open directory"
                                                     << "can be changed by group or others";
    QTest::newRow("in a directory the group can write") << "group directory"
                                                        << "can be changed by group or others";
}

void TestBase::settings_not_ours_alone_are_not_trusted() {
    QFETCH(QString, setup);
    QFETCH(QString, issue);
    QTemporaryDir directory; // mode 700
    QVERIFY(directory.isValid());
    const QString real = directory.filePath("real.ini");
    const QString path = directory.filePath("settings.ini");
    QFile file(setup == "link" ? real : path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[update]\nhostIp=10.0.0.5\nftpPassward=s3cret\npackagePublicKey=RWQkey\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    if (setup == "link")
        QVERIFY(QFile::link(real, path));
    if (setup == "other owner" && ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        QSKIP("only a privileged user can give the file to another user");
    if (setup == "open directory" || setup == "group directory") {
        const QFile::Permissions open = setup == "open directory"
                                            ? QFile::WriteOther | QFile::ExeOther
                                            : QFile::WriteGroup | QFile::ExeGroup;
        QVERIFY(QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | open));
    }
    const Settings settings = load_settings(path);
    QCOMPARE(settings.host_ip, QStringLiteral("10.0.0.5")); // the plain settings are read
    QCOMPARE(settings.ftp_password, issue.isEmpty() ? QStringLiteral("s3cret") : QString());
    QCOMPARE(settings.package_public_key, issue.isEmpty() ? QStringLiteral("RWQkey") : QString());
    QVERIFY2(settings.password_issue.contains(issue), qPrintable(settings.password_issue));
    QVERIFY2(settings.public_key_issue.contains(issue), qPrintable(settings.public_key_issue));
    QCOMPARE(settings.password_issue.isEmpty(), issue.isEmpty());
    QVERIFY(!settings.password_issue.contains("s3cret"));
}

void TestBase::missing_settings_give_no_values() {
    QFile::remove("settings.ini");
    const Settings settings = load_settings();
    QVERIFY(settings.host_ip.isEmpty());
    QCOMPARE(settings.host_port, 21);
    QVERIFY(settings.extra_ports.isEmpty());
    QCOMPARE(settings.max_characters, 9);
}

void TestBase::worker_message_waits_for_the_gui_thread() {
    QThread* gui = QThread::currentThread();
    bool shown_on_gui = false;
    set_message_presenter([&](MessageKind, const QString&) {
        shown_on_gui = QThread::currentThread() == gui;
        pause_for(200ms); // the operator reads the message
        return 1;
    });
    std::atomic<bool> worker_went_on{false};
    QElapsedTimer clock;
    clock.start();
    qint64 worker_resumed_at = 0;
    QThread* worker = QThread::create([&] {
        show_hint(QStringLiteral("路径越界"));
        worker_resumed_at = clock.elapsed();
        worker_went_on = true;
    });
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker_went_on.load(), 5000);
    worker->wait();
    delete worker;
    set_message_presenter({});
    QVERIFY(shown_on_gui);
    QVERIFY(worker_resumed_at >= 190);
}

void TestBase::polling_wait_ends_data() {
    QTest::addColumn<int>("ending");
    QTest::newRow("condition met") << int(WaitEnd::done);
    QTest::newRow("cancelled") << int(WaitEnd::cancelled);
    QTest::newRow("link lost") << int(WaitEnd::link_lost);
    QTest::newRow("deadline") << int(WaitEnd::timed_out);
}

void TestBase::polling_wait_ends() {
    QFETCH(int, ending);
    std::atomic<bool> cancelled{false}, lost{false};
    int checks = 0, betweens = 0;
    WaitStops stops{&cancelled, &lost,
                    WaitDeadline(ending == int(WaitEnd::timed_out) ? 150ms : 5000ms)};
    const auto done = [&] {
        ++checks;
        if (checks == 3) {
            if (ending == int(WaitEnd::cancelled))
                cancelled = true;
            if (ending == int(WaitEnd::link_lost))
                lost = true;
        }
        return ending == int(WaitEnd::done) && checks == 3;
    };
    const WaitEnd end = poll_until(done, 10ms, stops, [&] { ++betweens; });
    QCOMPARE(int(end), ending);
    if (ending != int(WaitEnd::timed_out)) {
        QCOMPARE(checks, 3);
        QCOMPARE(betweens, 2); // the step between checks runs after each unsuccessful one
    }
    // A check limit counts checks, with a pause after each.
    checks = 0;
    WaitStops limited;
    limited.max_checks = 4;
    QCOMPARE(poll_until([&] { return ++checks > 100; }, 1ms, limited), WaitEnd::timed_out);
    QCOMPARE(checks, 4);
}

void TestBase::wait_deadline_runs_on_the_wait_clock() {
    const wait_clock::ResetOnExit reset;
    const WaitDeadline unbounded;
    QVERIFY(unbounded.is_forever());
    QVERIFY(!unbounded.has_expired());
    QCOMPARE(unbounded.remaining(), std::chrono::milliseconds::max());
    QVERIFY(WaitDeadline(0ms).has_expired());
    QVERIFY(WaitDeadline(-5ms).has_expired());
    const WaitDeadline bound(10s);
    QVERIFY(!bound.has_expired());
    QVERIFY(bound.remaining() > 9s && bound.remaining() <= 10s);
    wait_clock::advance(9900ms);
    QVERIFY(!bound.has_expired());
    QVERIFY(bound.remaining() <= 100ms);
    wait_clock::advance(100ms);
    QVERIFY(bound.has_expired());
    QCOMPARE(bound.remaining(), 0ms);
    // Made after the move, a deadline counts from the moved clock.
    const WaitDeadline later(1s);
    QVERIFY(!later.has_expired());
    QVERIFY(later.earlier(unbounded).remaining() <= 1s);
    QVERIFY(unbounded.earlier(later).remaining() <= 1s);
    QVERIFY(later.earlier(bound).has_expired());
    QVERIFY(bound.earlier(later).has_expired());
    // A bound too long to add is as good as forever, and does not overflow.
    QVERIFY(!WaitDeadline(std::chrono::milliseconds::max()).has_expired());
    // The offset goes; real time stays.
    wait_clock::reset();
    QVERIFY(!WaitDeadline(1s).has_expired());
}

void TestBase::a_bound_ends_when_the_wait_clock_passes_it_data() {
    QTest::addColumn<bool>("on_worker");
    QTest::addColumn<bool>("with_wakeup");
    QTest::newRow("worker, plain pauses") << true << false;
    QTest::newRow("worker, with a wakeup") << true << true;
    QTest::newRow("GUI thread, plain pauses") << false << false;
    QTest::newRow("GUI thread, with a wakeup") << false << true;
}

// A wait with a 10 s bound is still running when the wait clock stands just
// under it, and ends timed out within a period once the clock passes it, with
// no 10 s of real time spent.
void TestBase::a_bound_ends_when_the_wait_clock_passes_it() {
    QFETCH(bool, on_worker);
    QFETCH(bool, with_wakeup);
    const wait_clock::ResetOnExit reset;
    constexpr auto period = 100ms;
    WaitWakeup wakeup;
    WaitStops stops;
    stops.deadline = WaitDeadline(10s);
    if (with_wakeup)
        stops.wakeup = &wakeup;
    const std::chrono::milliseconds started = wait_clock::now();
    QElapsedTimer real;
    real.start();
    std::atomic<bool> ended{false};
    std::atomic<bool> running_just_under{false};
    std::atomic<qint64> ended_after_passing{-1};
    const auto drive = [&] {
        // Half a second under the bound, of which a short moment (two periods) passes.
        wait_clock::advance(started + 9500ms - wait_clock::now());
        std::this_thread::sleep_for(2 * period);
        running_just_under = !ended;
        QElapsedTimer since;
        since.start();
        wait_clock::advance(started + 10050ms - wait_clock::now());
        while (!ended && since.elapsed() < 5000)
            std::this_thread::sleep_for(1ms);
        ended_after_passing = since.elapsed();
    };
    WaitEnd end = WaitEnd::done;
    const auto wait = [&] {
        end = poll_until([] { return false; }, period, stops);
        ended = true;
    };
    std::thread other(on_worker ? std::function<void()>(wait) : std::function<void()>(drive));
    if (on_worker)
        drive();
    else
        wait();
    other.join();
    QVERIFY(running_just_under);
    QCOMPARE(end, WaitEnd::timed_out);
    // Seen at the next check: within a period, with room for a loaded machine.
    QVERIFY2(ended_after_passing >= 0 && ended_after_passing <= period.count() + 400,
             qPrintable(QString::number(ended_after_passing)));
    QVERIFY2(real.elapsed() < 3000, qPrintable(QString::number(real.elapsed())));
}

void TestBase::ranged_integers_data() {
    QTest::addColumn<QString>("line"); // [writing] maxCharacters
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("missing") << "" << 9 << false;
    QTest::newRow("empty") << "maxCharacters=" << 9 << false;
    QTest::newRow("lowest") << "maxCharacters=1" << 1 << false;
    QTest::newRow("highest, blanks around") << "maxCharacters= 99 " << 99 << false;
    QTest::newRow("past the highest") << "maxCharacters=100" << 9 << true;
    QTest::newRow("wraps to 2 as a 32-bit number") << "maxCharacters=4294967298" << 9 << true;
    QTest::newRow("past 64 bits") << "maxCharacters=99999999999999999999" << 9 << true;
    QTest::newRow("zero") << "maxCharacters=0" << 9 << true;
    QTest::newRow("negative") << "maxCharacters=-3" << 9 << true;
    QTest::newRow("a fraction") << "maxCharacters=7.5" << 9 << true;
    QTest::newRow("hexadecimal") << "maxCharacters=0x10" << 9 << true;
    QTest::newRow("a list") << "maxCharacters=7,8" << 9 << true;
    QTest::newRow("a stored list claiming billions of entries")
        << "maxCharacters=@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)" << 9 << true;
}

void TestBase::ranged_integers() {
    QFETCH(QString, line);
    QFETCH(int, value);
    QFETCH(bool, refused);
    write_settings("[update]\nhostIp=10.0.0.5\n[writing]\n" + line + "\n",
                   QFile::ReadOwner | QFile::WriteOwner);
    const Settings settings = load_settings();
    QCOMPARE(settings.host_ip, QStringLiteral("10.0.0.5"));
    QCOMPARE(settings.max_characters, value);
    QCOMPARE(settings.refused.size(), size_t(refused));
    if (refused) {
        const RefusedSetting& r = settings.refused.front();
        QCOMPARE(r.key, QStringLiteral("writing/maxCharacters"));
        QCOMPARE(r.low, qint64(1));
        QCOMPARE(r.high, qint64(max_line_characters));
        QCOMPARE(r.used, qint64(9));
    }
}

void TestBase::local_files_are_replaced_data() {
    QTest::addColumn<QString>("before"); // what stands at the path
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("a file") << "file" << true;
    QTest::newRow("a link") << "link" << true;
    QTest::newRow("a dangling link") << "dangling link" << true;
    QTest::newRow("a folder") << "folder" << false;
}

// The new bytes take the path's place whole; what a link points to is never
// touched, and nothing is left beside the file.
void TestBase::local_files_are_replaced() {
    QFETCH(QString, before);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.ini"), target = dir.filePath("target");
    if (before == "file" || before == "link") {
        QFile old(before == "file" ? path : target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    if (before.contains("link"))
        QVERIFY(QFile::link(target, path));
    if (before == "folder")
        QVERIFY(QDir().mkdir(path));
    const Checked replaced = write_file_replacing(path, "new");
    QCOMPARE(replaced.ok(), written);
    if (written) {
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(read_all(path), QStringLiteral("new"));
    } else {
        QVERIFY2(replaced.error().contains("kept.ini cannot be written"),
                 qPrintable(replaced.error()));
    }
    QCOMPARE(read_all(target), before == "link" ? QStringLiteral("old") : QString());
    QCOMPARE(QFileInfo::exists(target), before == "link");
    const QStringList left =
        QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 1 + (before == "link"));
}

// A write killed before its rename leaves its new file beside the target; the
// next write removes such files once they are stale, and nothing else: not a
// write in flight, not a file that only looks alike.
void TestBase::stale_new_files_are_removed() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.ini");
    const QDateTime hour_ago = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto make = [&](const QString& name, bool stale) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("partial");
        QVERIFY(file.flush()); // before the time is set: a later write would set it again
        if (stale)
            QVERIFY(file.setFileTime(hour_ago, QFileDevice::FileModificationTime));
    };
    make("kept.ini.new-Ab12Cd", true);        // ours, killed
    make("kept.ini.new-Ab12Cd.Ef34Gh", true); // QSettings' own inside ours
    make("kept.ini.new-Zz99Yy", false);       // a write in flight
    make("kept.ini.backup", true);            // the operator's
    make("other.ini.new-Ab12Cd", true);       // another file's
    QVERIFY(write_ini_replacing(path, [](QSettings& ini) { ini.setValue("a", 1); }).ok());
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{"kept.ini", "kept.ini.backup", "kept.ini.new-Zz99Yy",
                                "other.ini.new-Ab12Cd"}));
}

QTEST_GUILESS_MAIN(TestBase)
#include "test_base.moc"
