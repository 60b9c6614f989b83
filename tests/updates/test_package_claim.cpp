// What a package's signed trusted comment claims, and whether the claim is
// the package the client was told to install: pure code.
#include "updates/package_claim.h"

#include <QtTest>

Q_DECLARE_METATYPE(PackageKind)

class PackageClaimTest : public QObject {
    Q_OBJECT

private slots:
    void reads_claims_data();
    void reads_claims();
    void compares_claims_data();
    void compares_claims();
    void tells_channel_names_data();
    void tells_channel_names();
};

void PackageClaimTest::reads_claims_data() {
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("file"); // empty: refused
    QTest::addColumn<qint64>("code");
    QTest::addColumn<PackageKind>("kind");
    QTest::addColumn<QString>("reason"); // part of the refusal

    const auto refused = [](const char* tag, const QByteArray& comment, const char* reason) {
        QTest::newRow(tag) << comment << QString() << qint64(0) << PackageKind::software
                           << QString::fromLatin1(reason);
    };
    QTest::newRow("software") << QByteArray("file:update_1.0.4.zip code:104 kind:software")
                              << "update_1.0.4.zip" << qint64(104) << PackageKind::software << "";
    QTest::newRow("firmware") << QByteArray("file:arm_server_V1.0.1_7.zip code:1001 kind:firmware")
                              << "arm_server_V1.0.1_7.zip" << qint64(1001) << PackageKind::firmware
                              << "";
    QTest::newRow("fields in another order, a timestamp beside them")
        << QByteArray("timestamp:1700000000\tkind:software\tcode:0105\tfile:update_1.zip")
        << "update_1.zip" << qint64(105) << PackageKind::software << "";
    refused("minisign's default comment", "timestamp:1700000000\tfile:update_1.0.4.zip\thashed",
            "lacks code: and kind:");
    refused("no field at all", "release 1.0.4", "lacks file: and code: and kind:");
    refused("kind missing", "file:update_1.zip code:104", "lacks kind:");
    refused("code twice", "file:update_1.zip code:104 code:101 kind:software",
            "names \"code:\" twice");
    refused("a second file smuggled in through a name with a blank",
            "file:update_1 file:x.zip code:104 kind:software", "names \"file:\" twice");
    refused("code not a number", "file:update_1.zip code:10a kind:software", "\"10a\"");
    refused("code negative", "file:update_1.zip code:-1 kind:software", "\"-1\"");
    refused("code empty", "file:update_1.zip code: kind:software", "not a decimal number");
    refused("code too long to be a version",
            "file:update_1.zip code:1234567890123456789 "
            "kind:software",
            "not a decimal number");
    refused("unknown kind", "file:update_1.zip code:104 kind:Software", "\"Software\"");
    refused("a NUL after the file name",
            QByteArray("file:update_1.0.1.zip\0x code:101 kind:software", 46), "0x00");
    refused("an escape sequence in the file name",
            "file:update_1.0.1.zip\x1b[2K code:101 kind:software", "0x1b");
}

void PackageClaimTest::reads_claims() {
    QFETCH(QByteArray, comment);
    QFETCH(QString, file);
    QFETCH(qint64, code);
    QFETCH(PackageKind, kind);
    QFETCH(QString, reason);
    const Parsed<PackageClaim> claim = parse_package_claim(comment);
    if (file.isEmpty()) {
        QVERIFY(!claim);
        QVERIFY2(claim.error().contains(reason), qPrintable(claim.error()));
        return;
    }
    QVERIFY2(claim, qPrintable(claim.error()));
    QCOMPARE(claim->file, file);
    QCOMPARE(claim->code, code);
    QCOMPARE(claim->kind, kind);
    // What publishers sign reads back as the same claim.
    const Parsed<PackageClaim> again = parse_package_claim(trusted_comment_for(*claim).toUtf8());
    QVERIFY(again && again->file == file && again->code == code && again->kind == kind);
}

void PackageClaimTest::compares_claims_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<PackageKind>("kind");
    QTest::addColumn<qint64>("installed"); // -1: not known
    QTest::addColumn<QString>("reason");   // empty: the claimed package is the one expected

    // Expected throughout: update_2.0.1.zip, version 104, software.
    QTest::newRow("the package named")
        << "update_2.0.1.zip" << qint64(104) << PackageKind::software << qint64(103) << "";
    QTest::newRow("installed not known")
        << "update_2.0.1.zip" << qint64(104) << PackageKind::software << qint64(-1) << "";
    QTest::newRow("an old package under the offered name")
        << "update_2.0.1.zip" << qint64(101) << PackageKind::software << qint64(103)
        << "signed as version 101, not as version 104";
    QTest::newRow("another package's signature")
        << "update_1.0.1.zip" << qint64(104) << PackageKind::software << qint64(103)
        << "for the file \"update_1.0.1.zip\"";
    QTest::newRow("a firmware package")
        << "update_2.0.1.zip" << qint64(104) << PackageKind::firmware << qint64(103)
        << "signed as firmware, not as software";
    QTest::newRow("the installed version again")
        << "update_2.0.1.zip" << qint64(104) << PackageKind::software << qint64(104)
        << "not newer than the installed 104";
    QTest::newRow("older than installed")
        << "update_2.0.1.zip" << qint64(104) << PackageKind::software << qint64(110)
        << "not newer than the installed 110";
}

void PackageClaimTest::compares_claims() {
    QFETCH(QString, file);
    QFETCH(qint64, code);
    QFETCH(PackageKind, kind);
    QFETCH(qint64, installed);
    QFETCH(QString, reason);
    PackageExpectation expected;
    expected.file = QStringLiteral("update_2.0.1.zip");
    expected.code = 104;
    expected.kind = PackageKind::software;
    if (installed >= 0)
        expected.installed_code = installed;
    const Checked matches = claim_matches({file, code, kind}, expected);
    if (reason.isEmpty())
        QVERIFY2(matches, qPrintable(matches.error()));
    else
        QVERIFY2(!matches && matches.error().contains(reason), qPrintable(matches.error()));
}

void PackageClaimTest::tells_channel_names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("software");
    QTest::addColumn<bool>("firmware");

    QTest::newRow("software package") << "update_1.0.5.zip" << true << false;
    QTest::newRow("firmware package") << "arm_server_V1.2.3_1001.zip" << false << true;
    QTest::newRow("firmware package with a suffix")
        << "arm_server_V1.2.3_beta_7.zip" << false << true;
    QTest::newRow("staged package") << "update.zip" << false << false;
    QTest::newRow("software name inside another") << "old_update_1.zip" << false << false;
    QTest::newRow("firmware name inside another") << "x_arm_server_V1_2.zip" << false << false;
    QTest::newRow("firmware without its number") << "arm_server_V1.2.3.zip" << false << false;
    QTest::newRow("firmware with a non-ASCII digit")
        << "arm_server_V1_\u0663.zip" << false << false;
    QTest::newRow("something after .zip") << "update_1.zip.exe" << false << false;
}

void PackageClaimTest::tells_channel_names() {
    QFETCH(QString, name);
    QFETCH(bool, software);
    QFETCH(bool, firmware);
    QCOMPARE(has_channel_name(name, PackageKind::software), software);
    QCOMPARE(has_channel_name(name, PackageKind::firmware), firmware);
}

QTEST_APPLESS_MAIN(PackageClaimTest)
#include "test_package_claim.moc"
