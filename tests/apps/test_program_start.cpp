// The programs find their installation's files beside themselves whatever
// folder they are started from: the working folder becomes their own.
#include "base/program_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Copies a folder's tree, as an installation is copied.
bool copy_tree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copy_tree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void the_own_folder_becomes_the_working_folder();
    void programs_started_from_another_folder_data();
    void programs_started_from_another_folder();
};

void TestProgramStart::the_own_folder_becomes_the_working_folder() {
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QCOMPARE(own_program_directory(), QCoreApplication::applicationDirPath());
    QCOMPARE(enter_own_directory(), QString());
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
    QVERIFY(QDir::setCurrent(before));
}

void TestProgramStart::programs_started_from_another_folder_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("controller") << "Rozovoreziz";
    QTest::newRow("updater") << "update";
}

void TestProgramStart::programs_started_from_another_folder() {
    QFETCH(QString, program);
    QTemporaryDir installation, elsewhere;
    QVERIFY(copy_tree(QStringLiteral(ROZO_STAGE_DIR), installation.path()));
    QFile::remove(QDir(installation.path()).filePath("test.log"));
    QProcess process;
    process.setWorkingDirectory(elsewhere.path());
    process.start(program_path(installation.path(), program), QStringList());
    QVERIFY(process.waitForStarted(5000));
    // The log file is opened at start, in the folder the program works in.
    const QString log = QDir(installation.path()).filePath("test.log");
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(log) && !deadline.hasExpired())
        QTest::qWait(20);
    process.kill();
    process.waitForFinished(5000);
    QVERIFY2(QFile::exists(log), qPrintable(log));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "test_program_start.moc"
