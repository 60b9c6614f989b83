// Unpacking archives into a directory: names, replacement, confinement.
#include "base/guarded.h"
#include "fixtures.h"
#include "updates/zip_extract.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class ZipExtractTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void unpacks_inside_the_target();
    void replaces_existing_files();
    void keeps_execute_bits();
    void never_writes_through_links();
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
    extract_archive("sandbox/a.zip", target_);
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
    extract_archive("sandbox/r.zip", target_);
    QCOMPARE(file_bytes(target_ + "/f.txt"), QByteArray("new"));
}

void ZipExtractTest::keeps_execute_bits() {
    QString error;
    QVERIFY(
        make_zip("sandbox/m.zip", {{"Rozovoreziz", "#!", 0755}, {"notes.txt", "n", 0644}}, &error));
    extract_archive("sandbox/m.zip", target_);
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
    extract_archive("sandbox/l1.zip", target_);
    QVERIFY(!QFileInfo(target_ + "/link.txt").isSymLink());
    QCOMPARE(file_bytes(target_ + "/link.txt"), QByteArray("mine"));
    QCOMPARE(file_bytes("sandbox/outside/kept.txt"), QByteArray("kept"));
    // A directory that is a link is refused.
    QVERIFY(make_zip("sandbox/l2.zip", {{"out/evil.txt", "evil"}}, &error));
    QVERIFY_EXCEPTION_THROWN(extract_archive("sandbox/l2.zip", target_), Failure);
    QVERIFY(!QFile::exists("sandbox/outside/evil.txt"));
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
    QVERIFY_EXCEPTION_THROWN(extract_archive("sandbox/bad.zip", target_), Failure);
    // Nothing half-written is left behind.
    QVERIFY(QDir(target_).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!QFile::exists("sandbox/missing.zip"));
    QVERIFY_EXCEPTION_THROWN(extract_archive("sandbox/missing.zip", target_), Failure);
}

QTEST_APPLESS_MAIN(ZipExtractTest)
#include "zip_extract_test.moc"
