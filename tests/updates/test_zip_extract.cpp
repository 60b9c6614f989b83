// Unpacking archives into a directory: names, replacement, confinement.
#include "base/guarded.h"
#include "fixtures.h"
#include "updates/install_transaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Every file and directory below `root`, hidden ones included, relative to it.
QStringList tree(const QString& root) {
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

// Runs `step` with writes past `bytes` failing (EFBIG, as on a full disk; even
// for root), the signal ignored; gives whether it failed (`step` says whether it succeeded).
bool fails_with_file_size_limit(rlim_t bytes, const std::function<bool()>& step) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool failed = !step();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return failed;
}

// Installs the archive's entries alone, by default with room to spare.
StepResult extract_archive(const QString& archive, const QString& target,
                           qint64 max_unpacked_bytes = qint64(64) << 20) {
    InstallRequest request;
    request.archive = archive;
    request.name = QFileInfo(archive).fileName();
    request.max_unpacked_bytes = max_unpacked_bytes;
    return install_package(target, request);
}

} // namespace

class ZipExtractTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void unpacks_inside_the_target();
    void replaces_existing_files();
    void keeps_execute_bits();
    void never_writes_through_links();
    void failure_replaces_nothing_data();
    void failure_replaces_nothing();
    void refuses_what_unpacks_beyond_its_bound_data();
    void refuses_what_unpacks_beyond_its_bound();
    void refuses_unreadable_archives_data();
    void refuses_unreadable_archives();

private:
    QString target_;
};

void ZipExtractTest::init() {
    QDir("sandbox").removeRecursively();
    QDir().mkpath("sandbox/target");
    target_ = QDir("sandbox/target").absolutePath();
}

void ZipExtractTest::unpacks_inside_the_target() {
    QString error;
    QVERIFY2(make_zip("sandbox/a.zip",
                      {{"../../x.txt", "x"},
                       {"C:/dir/y.txt", "y"},
                       {"/abs/z.txt", "z"},
                       {"a\\b\\c.txt", "c"},
                       {"vantor_armfile/", ""},
                       {"./d/../e.txt", "e"}},
                      &error),
             qPrintable(error));
    QVERIFY(extract_archive("sandbox/a.zip", target_).ok());
    QCOMPARE(file_bytes(target_ + "/x.txt"), QByteArray("x"));
    QCOMPARE(file_bytes(target_ + "/dir/y.txt"), QByteArray("y"));
    QCOMPARE(file_bytes(target_ + "/abs/z.txt"), QByteArray("z"));
    QCOMPARE(file_bytes(target_ + "/a/b/c.txt"), QByteArray("c"));
    QCOMPARE(file_bytes(target_ + "/d/e.txt"), QByteArray("e"));
    QVERIFY(QFileInfo(target_ + "/vantor_armfile").isDir());
    QVERIFY(!QFile::exists("sandbox/x.txt"));
    QVERIFY(!QFile::exists("x.txt"));
}

void ZipExtractTest::replaces_existing_files() {
    write_file(target_ + "/f.txt", QByteArray(5000, 'o'));
    QString error;
    QVERIFY(make_zip("sandbox/r.zip", {{"f.txt", "new"}}, &error));
    QVERIFY(extract_archive("sandbox/r.zip", target_).ok());
    QCOMPARE(file_bytes(target_ + "/f.txt"), QByteArray("new"));
}

void ZipExtractTest::keeps_execute_bits() {
    QString error;
    QVERIFY(
        make_zip("sandbox/m.zip", {{"Rozovoreziz", "#!", 0755}, {"notes.txt", "n", 0644}}, &error));
    QVERIFY(extract_archive("sandbox/m.zip", target_).ok());
    QVERIFY(QFileInfo(target_ + "/Rozovoreziz").isExecutable());
    QVERIFY(!QFileInfo(target_ + "/notes.txt").isExecutable());
}

void ZipExtractTest::never_writes_through_links() {
    QDir().mkpath("sandbox/outside");
    write_file("sandbox/outside/kept.txt", "kept");
    const QString outside = QDir("sandbox/outside").absolutePath();
    QVERIFY(QFile::link(outside, target_ + "/out"));
    QVERIFY(QFile::link(outside + "/kept.txt", target_ + "/link.txt"));
    QString error;
    // A file whose name is a link is replaced by a real file, the link's target untouched.
    QVERIFY(make_zip("sandbox/l1.zip", {{"link.txt", "mine"}}, &error));
    QVERIFY(extract_archive("sandbox/l1.zip", target_).ok());
    QVERIFY(!QFileInfo(target_ + "/link.txt").isSymLink());
    QCOMPARE(file_bytes(target_ + "/link.txt"), QByteArray("mine"));
    QCOMPARE(file_bytes("sandbox/outside/kept.txt"), QByteArray("kept"));
    // A directory that is a link is refused.
    QVERIFY(make_zip("sandbox/l2.zip", {{"out/evil.txt", "evil"}}, &error));
    QVERIFY(!extract_archive("sandbox/l2.zip", target_).ok());
    QVERIFY(!QFile::exists("sandbox/outside/evil.txt"));
}

void ZipExtractTest::failure_replaces_nothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged");

    QTest::newRow("disk full at the second entry") << "full_disk"
                                                   << "cannot unpack big.bin";
    QTest::newRow("an entry lands on a directory") << "onto_directory"
                                                   << "data is a directory";
    QTest::newRow("an entry's place is taken once others are in") << "late"
                                                                  << "x is a directory";
}

void ZipExtractTest::failure_replaces_nothing() {
    QFETCH(QString, fault);
    QFETCH(QString, logged);
    // The installation as it was: a program, its settings and a data directory.
    write_file(target_ + "/Rozovoreziz", "old program");
    write_file(target_ + "/settings.ini", "old settings");
    write_file(target_ + "/data/kept.txt", "kept");
    const QStringList before = tree(target_);
    QVector<ZipEntry> entries = {{"Rozovoreziz", "new program"}};
    if (fault == "full_disk")
        entries << ZipEntry{"big.bin", random_bytes(200 * 1024, 3)};
    else if (fault == "onto_directory")
        entries << ZipEntry{"data", "a file where a directory is"};
    else
        entries << ZipEntry{"new/x", "x"} << ZipEntry{"new/x/y", "y"}; // x both file and directory
    entries << ZipEntry{"settings.ini", "new settings"} << ZipEntry{"new/z.txt", "z"};
    QString error;
    QVERIFY2(make_zip("sandbox/f.zip", entries, &error), qPrintable(error));

    QString message;
    const auto extract = [&] {
        const StepResult result = extract_archive("sandbox/f.zip", target_);
        message = result.message;
        return result.ok();
    };
    QVERIFY(fails_with_file_size_limit(fault == "full_disk" ? 64 * 1024 : RLIM_INFINITY, extract));
    // No entry replaced, nothing half-written or new left beside them.
    QCOMPARE(file_bytes(target_ + "/Rozovoreziz"), QByteArray("old program"));
    QCOMPARE(file_bytes(target_ + "/settings.ini"), QByteArray("old settings"));
    QCOMPARE(tree(target_), before);
    QVERIFY2(message.contains(logged), qPrintable(message));
    QVERIFY2(message.contains("unchanged"), qPrintable(message));
    // With the fault gone, the same archive installs whole.
    if (fault == "full_disk") {
        QVERIFY(extract_archive("sandbox/f.zip", target_).ok());
        QCOMPARE(file_bytes(target_ + "/Rozovoreziz"), QByteArray("new program"));
        QCOMPARE(file_bytes(target_ + "/new/z.txt"), QByteArray("z"));
    }
}

void ZipExtractTest::refuses_what_unpacks_beyond_its_bound_data() {
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("reason");
    QTest::newRow("entries that claim more than the bound") << "claims"
                                                            << "more than the limit of 1.0 MiB";
    QTest::newRow("entries that claim more than the free space") << "disk"
                                                                 << "bytes free on the disk";
    QTest::newRow("an entry that holds more than its header claims")
        << "lies"
        << "holds more than the 1000 bytes its header claims";
}

void ZipExtractTest::refuses_what_unpacks_beyond_its_bound() {
    QFETCH(QString, archive);
    QFETCH(QString, reason);
    write_file(target_ + "/Rozovoreziz", "old program");
    const QStringList before = tree(target_);
    QString error;
    qint64 bound = qint64(1) << 20;
    if (archive == "claims") {
        QVERIFY(make_zip("sandbox/b.zip",
                         {{"Rozovoreziz", "new program"},
                          {"a.bin", random_bytes(600 * 1024, 1)},
                          {"b.bin", random_bytes(600 * 1024, 2)}},
                         &error));
    } else if (archive == "disk") {
        // Each entry claims nearly 4 GiB (all ones would mark a ZIP64 size);
        // together more than the disk has free.
        const qint64 free = QStorageInfo(target_).bytesAvailable();
        QVERIFY(free > 0);
        QVERIFY2(make_lying_zip("sandbox/b.zip", "part", "small", 0xFFFFFFFEu, &error,
                                int(free / 0xFFFFFFFEll) + 2),
                 qPrintable(error));
        bound = std::numeric_limits<qint64>::max();
    } else {
        // 3 MiB of zeros behind a header that claims 1000 bytes.
        QVERIFY2(
            make_lying_zip("sandbox/b.zip", "Rozovoreziz", QByteArray(3 << 20, '\0'), 1000, &error),
            qPrintable(error));
    }
    const StepResult result = extract_archive("sandbox/b.zip", target_, bound);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    QCOMPARE(file_bytes(target_ + "/Rozovoreziz"), QByteArray("old program"));
    QCOMPARE(tree(target_), before);
}

void ZipExtractTest::refuses_unreadable_archives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not an archive") << QByteArray("just some text, no archive at all");
    // A stored entry whose data no longer matches its CRC.
    QString error;
    make_zip("damaged_source.zip", {{"f.bin", QByteArray(1000, 'd')}}, &error);
    QByteArray damaged = file_bytes("damaged_source.zip");
    damaged[30 + 5 + 500] = 'x';
    QTest::newRow("damaged entry") << damaged;
}

void ZipExtractTest::refuses_unreadable_archives() {
    QFETCH(QByteArray, bytes);
    write_file("sandbox/bad.zip", bytes);
    QVERIFY(!extract_archive("sandbox/bad.zip", target_).ok());
    // Nothing half-written is left behind.
    QVERIFY(QDir(target_).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!QFile::exists("sandbox/missing.zip"));
    QVERIFY(!extract_archive("sandbox/missing.zip", target_).ok());
}

QTEST_APPLESS_MAIN(ZipExtractTest)
#include "test_zip_extract.moc"
