// The install journal as stored: what it keeps, and what it refuses to read.
#include "updates/install_journal.h"

#include <QtTest>

class InstallJournalTest : public QObject {
    Q_OBJECT

private slots:
    void keeps_every_path();
    void refuses_damaged_journals_data();
    void refuses_damaged_journals();
};

void InstallJournalTest::keeps_every_path() {
    InstallJournal journal;
    journal.directories = QStringList{"notes", "notes/新 folder"};
    journal.moves = {{".unpack/0", "update"},
                     {".unpack/1", "notes/新 folder/a b%20c.txt"},
                     {".unpack/2", "line\x7f"
                                   "end.txt"}};
    const Parsed<InstallJournal> read = parse_journal(encode_journal(journal), ".unpack");
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(read->directories, journal.directories);
    QCOMPARE(read->moves, journal.moves);
}

void InstallJournalTest::refuses_damaged_journals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray head = "rozo-install-journal 1\n";
    QTest::newRow("cut short") << head + "move .unpack/0 update\n"
                               << "not complete";
    QTest::newRow("another header") << QByteArray("journal 2\nend\n") << "header";
    QTest::newRow("a target above the installation") << head + "move .unpack/0 ../update\nend\n"
                                                     << "not below";
    QTest::newRow("an absolute target") << head + "move .unpack/0 /etc/passwd\nend\n"
                                        << "not below";
    QTest::newRow("a new line hidden in a path") << head + "move .unpack/0 a%0Ab\nend\n"
                                                 << "not below";
    QTest::newRow("a staged file outside the work folder") << head + "move update x\nend\n"
                                                           << "not an unpacked file";
    QTest::newRow("a target in the work folder") << head + "move .unpack/0 .unpack/1\nend\n"
                                                 << "its own folder";
    QTest::newRow("a directory after the moves") << head + "move .unpack/0 a\ndir b\nend\n"
                                                 << "malformed";
}

void InstallJournalTest::refuses_damaged_journals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const Parsed<InstallJournal> read = parse_journal(bytes, ".unpack");
    QVERIFY(!read);
    QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
}

QTEST_APPLESS_MAIN(InstallJournalTest)
#include "test_install_journal.moc"
