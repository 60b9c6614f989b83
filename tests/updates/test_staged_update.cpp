// The staged update.zip: applied only with a signature made for that name by
// the configured key (signed by the real minisign), otherwise left in place.
#include "fixtures.h"
#include "updates/staged_update.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class StagedUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void applies_only_a_package_signed_for_its_name_data();
    void applies_only_a_package_signed_for_its_name();
    void never_applying_packages_are_removed_once_data();
    void never_applying_packages_are_removed_once();
    void nothing_staged_is_no_failure();

private:
    QString base_;
    QString run_;
    MinisignKeys keys_;
    MinisignKeys other_keys_;
};

void StagedUpdateTest::initTestCase() {
    base_ = QDir::currentPath();
    QString error;
    QVERIFY2(make_minisign_keys(base_ + "/keys", &keys_, &error), qPrintable(error));
    QVERIFY2(make_minisign_keys(base_ + "/other_keys", &other_keys_, &error), qPrintable(error));
}

void StagedUpdateTest::init() {
    run_ = fresh_run_directory(base_);
    write_file(run_ + "/Rozovoreziz", "old program");
}

void StagedUpdateTest::applies_only_a_package_signed_for_its_name_data() {
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QString>("reason"); // empty: applied

    QTest::newRow("signed for update.zip") << "good"
                                           << "";
    QTest::newRow("legacy signature for update.zip") << "legacy"
                                                     << "";
    QTest::newRow("no signature beside it") << "unsigned"
                                            << "missing";
    QTest::newRow("signed package renamed to update.zip") << "renamed"
                                                          << "not for \"update.zip\"";
    QTest::newRow("trusted comment without a file name") << "custom_comment"
                                                         << "lacks file:";
    QTest::newRow("minisign's default trusted comment") << "default_comment"
                                                        << "lacks code: and kind:";
    QTest::newRow("signed as firmware") << "firmware"
                                        << "signed as firmware, not as software";
    QTest::newRow("no installed version to compare with") << "no_version_file"
                                                          << "installed version cannot be read";
    QTest::newRow("signed with another key") << "other_key"
                                             << "signed with key";
    QTest::newRow("altered after signing") << "altered"
                                           << "does not hold";
    QTest::newRow("signed, but not an archive") << "not_zip"
                                                << "ZIP archive";
    QTest::newRow("a link to a signed package") << "link"
                                                << "not a regular file";
    QTest::newRow("settings writable by others") << "writable_settings"
                                                 << "not trusted";
}

void StagedUpdateTest::applies_only_a_package_signed_for_its_name() {
    QFETCH(QString, staging);
    QFETCH(QString, reason);
    const QString package = run_ + "/update.zip";
    const QString elsewhere = base_ + "/runs/" + staging + "-source";
    QDir().mkpath(elsewhere);
    // The package replaces the program and brings a new settings file along.
    const QVector<ZipEntry> entries = {{"Rozovoreziz", "new program"},
                                       {"settings.ini", "[update]\npackagePublicKey=RWforged\n"}};
    QString error;
    const QString made = staging == "renamed" ? elsewhere + "/update_1.0.3.zip"
                         : staging == "link"  ? elsewhere + "/update.zip"
                                              : package;
    if (staging == "not_zip")
        QVERIFY(write_file(made, "not an archive"));
    else
        QVERIFY2(make_zip(made, entries, &error), qPrintable(error));
    // The staged package of the installed version 100, signed as software.
    if (staging == "custom_comment" || staging == "default_comment") {
        QVERIFY2(minisign_sign(keys_, made, false, &error,
                               staging == "custom_comment" ? "release 1.0.6" : QString()),
                 qPrintable(error));
    } else if (staging != "unsigned") {
        const MinisignKeys& signer = staging == "other_key" ? other_keys_ : keys_;
        QVERIFY2(minisign_sign_package(signer, made, staging == "older" ? 99 : 100,
                                       staging == "firmware" ? PackageKind::firmware
                                                             : PackageKind::software,
                                       &error, staging == "legacy"),
                 qPrintable(error));
    }
    if (staging != "no_version_file")
        QVERIFY(write_file(run_ + "/version_info/current_version.xml",
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version_info>"
                           "<version version_code=\"100\"/></version_info>\n"));
    if (staging == "renamed") {
        QVERIFY(QFile::rename(made, package));
        QVERIFY(QFile::rename(made + ".minisig", package + ".minisig"));
    } else if (staging == "link") {
        QVERIFY(QFile::link(made, package));
        QVERIFY(QFile::copy(made + ".minisig", package + ".minisig"));
    } else if (staging == "altered") {
        QVERIFY(flip_bit(package, 40));
    }
    write_settings(run_ + "/settings.ini", "127.0.0.1", 21, "writer", "pw", keys_.public_key_line,
                   true);
    if (staging == "writable_settings") {
        QFile::setPermissions(run_ + "/settings.ini",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
    }
    const Settings settings = load_settings(run_ + "/settings.ini");
    const QByteArray settings_before = file_bytes(run_ + "/settings.ini");

    const StagedResult result = apply_staged_update(settings, run_);
    if (reason.isEmpty()) {
        QVERIFY2(result.outcome == StagedOutcome::applied, qPrintable(result.result.message));
        QCOMPARE(file_bytes(run_ + "/Rozovoreziz"), QByteArray("new program"));
        QVERIFY(!QFile::exists(package));
        QVERIFY(!QFile::exists(package + ".minisig"));
        return;
    }
    QVERIFY(result.outcome == StagedOutcome::left_in_place);
    QVERIFY2(result.result.message.contains(reason), qPrintable(result.result.message));
    QCOMPARE(file_bytes(run_ + "/Rozovoreziz"), QByteArray("old program"));
    QCOMPARE(file_bytes(run_ + "/settings.ini"), settings_before);
    // Left for the next start, where a signature may have been added.
    QVERIFY(QFileInfo(package).exists() || QFileInfo(package).isSymLink());
}

void StagedUpdateTest::never_applying_packages_are_removed_once_data() {
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QString>("reason");
    QTest::newRow("copied back after it was applied") << "replayed"
                                                      << "applied before";
    QTest::newRow("left by an intermediate version of a chain")
        << "older"
        << "belongs to version 99, older than the installed 100";
}

void StagedUpdateTest::never_applying_packages_are_removed_once() {
    QFETCH(QString, staging);
    QFETCH(QString, reason);
    const QString package = run_ + "/update.zip";
    QString error;
    QVERIFY(make_zip(package, {{"Rozovoreziz", "new program"}}, &error));
    QVERIFY2(minisign_sign_package(keys_, package, staging == "older" ? 99 : 100,
                                   PackageKind::software, &error),
             qPrintable(error));
    QVERIFY(write_file(run_ + "/version_info/current_version.xml",
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version_info>"
                       "<version version_code=\"100\"/></version_info>\n"));
    write_settings(run_ + "/settings.ini", "127.0.0.1", 21, "writer", "pw", keys_.public_key_line,
                   true);
    const Settings settings = load_settings(run_ + "/settings.ini");
    const QByteArray staged = file_bytes(package);
    const QByteArray signature = file_bytes(package + ".minisig");
    if (staging == "replayed") {
        QVERIFY(apply_staged_update(settings, run_).outcome == StagedOutcome::applied);
        // The old program back, and the same package copied back beside it.
        QVERIFY(write_file(run_ + "/Rozovoreziz", "old program"));
        QVERIFY(write_file(package, staged));
        QVERIFY(write_file(package + ".minisig", signature));
    }

    const StagedResult result = apply_staged_update(settings, run_);
    QVERIFY2(result.outcome == StagedOutcome::removed, qPrintable(result.result.message));
    QVERIFY2(result.result.message.contains(reason), qPrintable(result.result.message));
    QCOMPARE(file_bytes(run_ + "/Rozovoreziz"), QByteArray("old program"));
    QVERIFY(!QFile::exists(package));
    QVERIFY(!QFile::exists(package + ".minisig"));
    // Said once: the next start finds nothing to say anything about.
    QVERIFY(apply_staged_update(settings, run_).outcome == StagedOutcome::none);
}

void StagedUpdateTest::nothing_staged_is_no_failure() {
    const Settings settings;
    const StagedResult result = apply_staged_update(settings, run_);
    QVERIFY(result.outcome == StagedOutcome::none);
    QVERIFY(result.result.ok() && result.result.message.isEmpty());
}

QTEST_APPLESS_MAIN(StagedUpdateTest)
#include "test_staged_update.moc"
