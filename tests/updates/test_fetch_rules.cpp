// Where archive entries go, which package names are plain, and the progress
// figure: pure code.
#include "updates/package_fetch.h"
#include "updates/rate_floor.h"
#include "updates/zip_names.h"

#include <QtTest>

class FetchRulesTest : public QObject {
    Q_OBJECT

private slots:
    void maps_entry_names_data();
    void maps_entry_names();
    void tells_plain_names_data();
    void tells_plain_names();
    void computes_progress_data();
    void computes_progress();
    void bounds_the_whole_fetch_data();
    void bounds_the_whole_fetch();
    void keeps_the_rate_floor_data();
    void keeps_the_rate_floor();
};

void FetchRulesTest::maps_entry_names_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("directory");

    for (const bool windows : {false, true}) {
        const auto row = [windows](const char* label) {
            return &QTest::newRow(
                qPrintable(QString::fromLatin1(label) + (windows ? " (windows)" : " (posix)")));
        };
        *row("plain") << windows << "a/b.txt"
                      << "a/b.txt" << false;
        *row("parent components dropped") << windows << "../../x.txt"
                                          << "x.txt" << false;
        *row("drive prefix dropped") << windows << "C:/dir/y.txt"
                                     << "dir/y.txt" << false;
        *row("drive-relative") << windows << "d:dir\\y.txt"
                               << "dir/y.txt" << false;
        *row("backslashes separate") << windows << "a\\b\\c.txt"
                                     << "a/b/c.txt" << false;
        *row("absolute") << windows << "/etc/passwd"
                         << "etc/passwd" << false;
        *row("UNC") << windows << "\\\\server\\share\\f"
                    << "server/share/f" << false;
        *row("dots and empties dropped") << windows << "a/./b//../c.txt"
                                         << "a/b/c.txt" << false;
        *row("directory entry") << windows << "vantor_armfile/"
                                << "vantor_armfile" << true;
        *row("nothing left") << windows << "../"
                             << "" << true;
    }
    QTest::newRow("colon kept on posix") << false << "ab:c/d?.txt"
                                         << "ab:c/d?.txt" << false;
    QTest::newRow("forbidden characters on windows") << true << "ab:c/d?*<>|\".txt"
                                                     << "ab_c/d______.txt" << false;
    QTest::newRow("control character on windows") << true << "a\tb"
                                                  << "a_b" << false;
    QTest::newRow("trailing dot and blank on windows") << true << "dir./f "
                                                       << "dir_/f_" << false;
    QTest::newRow("device name on windows") << true << "x/CON.txt"
                                            << "x/_CON.txt" << false;
    QTest::newRow("device-like name is fine") << true << "CONSOLE.txt"
                                              << "CONSOLE.txt" << false;
    QTest::newRow("trailing dots on posix kept") << false << "f..."
                                                 << "f..." << false;
}

void FetchRulesTest::maps_entry_names() {
    QFETCH(bool, windows);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(bool, directory);
    const EntryPath mapped = entry_path(name, windows ? NameRules::windows : NameRules::posix);
    QCOMPARE(mapped.relative(), path);
    QCOMPARE(mapped.is_directory, directory);
    for (const QString& component : mapped.components)
        QVERIFY(component != "." && component != ".." && !component.isEmpty());
}

void FetchRulesTest::tells_plain_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");

    QTest::newRow("software package") << "update_1.0.5.zip" << true;
    QTest::newRow("firmware package") << "arm_server_V1.2.3_1001.zip" << true;
    QTest::newRow("directory part") << "sub/x.zip" << false;
    QTest::newRow("parent") << "../x.zip" << false;
    QTest::newRow("backslash") << "sub\\x.zip" << false;
    QTest::newRow("drive") << "C:x.zip" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("line break") << "x.zip\r\nDELE y" << false;
    // Windows rules hold on every platform: the name must be kept as it is there.
    QTest::newRow("device name") << "COM1.zip" << false;
    QTest::newRow("device name in lower case") << "nul.zip" << false;
    QTest::newRow("device-like name") << "COM10.zip" << true;
    QTest::newRow("colon") << "update_1:0.zip" << false;
    QTest::newRow("forbidden characters") << "update_<1>|\"?*.zip" << false;
    QTest::newRow("trailing dot") << "update_1.zip." << false;
    QTest::newRow("trailing blank") << "update_1.zip " << false;
    QTest::newRow("inner blank") << "update_1 0.zip" << true;
}

void FetchRulesTest::tells_plain_names() {
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(is_plain_file_name(name), plain);
}

void FetchRulesTest::computes_progress_data() {
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");

    QTest::newRow("57 of 100 truncates to 56") << qint64(57) << qint64(100) << 56;
    QTest::newRow("complete") << qint64(100) << qint64(100) << 100;
    QTest::newRow("one block of many") << qint64(8192) << qint64(1048576) << 0;
    QTest::newRow("a third") << qint64(1) << qint64(3) << 33;
    QTest::newRow("large file") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024
                                << 75;
    QTest::newRow("more than announced stays 100") << qint64(150) << qint64(100) << 100;
    QTest::newRow("size 0 announced") << qint64(10) << qint64(0) << 100;
}

void FetchRulesTest::computes_progress() {
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(progress_percent(received, total), percent);
}

void FetchRulesTest::bounds_the_whole_fetch_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("timeout_ms");
    QTest::addColumn<qint64>("deadline_ms");

    // The package at 1 KiB/s, plus 16 exchanges at the time-out.
    QTest::newRow("nothing known yet, updater") << qint64(0) << 6000 << qint64(96000);
    QTest::newRow("nothing known yet, controller") << qint64(0) << 2000 << qint64(32000);
    QTest::newRow("1 MiB in the updater") << qint64(1 << 20) << 6000 << qint64(1120000);
    QTest::newRow("the default cap of 512 MiB")
        << qint64(512) * 1024 * 1024 << 2000 << qint64(524320000);
    QTest::newRow("a lying negative size counts as none") << qint64(-5) << 500 << qint64(8000);
}

void FetchRulesTest::bounds_the_whole_fetch() {
    QFETCH(qint64, bytes);
    QFETCH(int, timeout_ms);
    QFETCH(qint64, deadline_ms);
    QCOMPARE(fetch_deadline_ms(bytes, timeout_ms), deadline_ms);
}

void FetchRulesTest::keeps_the_rate_floor_data() {
    QTest::addColumn<QVector<int>>("seconds"); // when the bytes arrive
    QTest::addColumn<QVector<int>>("bytes");
    QTest::addColumn<int>("missed_at"); // the first whole second the floor is missed; -1: never

    // 1 KiB/s over 30 s is the floor.
    QTest::newRow("silent for a whole window") << QVector<int>{} << QVector<int>{} << 30;
    QTest::newRow("a byte a second") << QVector<int>{0, 1, 2, 3} << QVector<int>{1, 1, 1, 1} << 30;
    QTest::newRow("just enough in the first window, then silence")
        << QVector<int>{29} << QVector<int>{30 * 1024} << 60;
    QTest::newRow("one byte short of the floor")
        << QVector<int>{29} << QVector<int>{30 * 1024 - 1} << 30;
    QTest::newRow("steady 1 KiB/s for 100 s, then silence") << [] {
        QVector<int> at;
        for (int second = 0; second < 100; ++second)
            at << second;
        return at;
    }() << QVector<int>(100, 1024) << 120; // the window that began at 90 s is short
}

void FetchRulesTest::keeps_the_rate_floor() {
    QFETCH(QVector<int>, seconds);
    QFETCH(QVector<int>, bytes);
    QFETCH(int, missed_at);
    RateFloor floor;
    floor.start(0);
    int first_missed = -1;
    for (int second = 0; second <= 200 && first_missed < 0; ++second) {
        for (int i = 0; i < seconds.size(); ++i) {
            if (seconds[i] == second)
                floor.add(bytes[i]);
        }
        if (floor.missed(qint64(second) * 1000))
            first_missed = second;
    }
    QCOMPARE(first_missed, missed_at);
}

QTEST_APPLESS_MAIN(FetchRulesTest)
#include "test_fetch_rules.moc"
