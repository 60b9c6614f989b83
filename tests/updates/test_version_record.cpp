// The version service's reply parsing and the request keywords: pure code.
#include "updates/version_record.h"

#include <QtTest>

class VersionRecordTest : public QObject {
    Q_OBJECT

private slots:
    void parses_replies_data();
    void parses_replies();
    void record_fails_at_missing_field();
    void chooses_keywords_data();
    void chooses_keywords();
    void chain_keyword_counts_back();
};

void VersionRecordTest::parses_replies_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("seven fields, CR LF removed")
        << QByteArray("105*update_1.0.5.zip*2024-05-01*fixes*/pkg/x64*1.0.5*5120\r\n") << true
        << QStringList{"105", "update_1.0.5.zip", "2024-05-01", "fixes", "/pkg/x64", "1.0.5",
                       "5120"};
    QTest::newRow("blank before * stays in its field")
        << QByteArray(" 105 *update_1.0.5.zip") << true << QStringList{"105 ", "update_1.0.5.zip"};
    QTest::newRow("inner blanks and tabs kept")
        << QByteArray("\t105*a b* c\t\n") << true << QStringList{"105", "a b", " c"};
    QTest::newRow("five fields are enough for the checks")
        << QByteArray("103*arm_server_V1.0.3_7.zip*2024*info*/fw") << true
        << QStringList{"103", "arm_server_V1.0.3_7.zip", "2024", "info", "/fw"};
    QTest::newRow("more than seven fields")
        << QByteArray("1*a*b*c*d*e*f*g*h") << true
        << QStringList{"1", "a", "b", "c", "d", "e", "f", "g", "h"};
    QTest::newRow("leading zeros kept as text")
        << QByteArray("0105*x") << true << QStringList{"0105", "x"};
    QTest::newRow("empty fields kept") << QByteArray("7**") << true << QStringList{"7", "", ""};
    // "修复" (fixes) in GBK.
    QTest::newRow("GBK text decoded")
        << QByteArray("9*\xd0\xde\xb8\xb4") << true << QStringList{"9", QString::fromUtf8("修复")};
    // A full-width space (GBK A1 A1) is no blank.
    QTest::newRow("full-width space kept")
        << QByteArray("9*a\xa1\xa1") << true << QStringList{"9", QString::fromUtf8("a\u3000")};
    QTest::newRow("field 0 abc fails")
        << QByteArray("abc*update_1.0.5.zip") << false << QStringList();
    QTest::newRow("field 0 with a sign fails") << QByteArray("-5*x") << false << QStringList();
    QTest::newRow("empty field 0 fails") << QByteArray("*x") << false << QStringList();
    QTest::newRow("empty reply fails") << QByteArray() << false << QStringList();
    QTest::newRow("only white space fails") << QByteArray(" \r\n") << false << QStringList();
    QTest::newRow("bytes that are not GBK fail")
        << QByteArray("105*\xff\xfe") << false << QStringList();
    QTest::newRow("a GBK character cut off fails")
        << QByteArray("105*ab\xd0") << false << QStringList();
    QTest::newRow("a bad trail byte fails") << QByteArray("105*\x81\x7f") << false << QStringList();
}

void VersionRecordTest::parses_replies() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    const Parsed<VersionRecord> record = parse_version_reply(bytes);
    QCOMPARE(record.ok(), ok);
    if (!ok) {
        // The connection gives it the kind bad_reply (the version service test).
        QVERIFY(!record.error().isEmpty());
        return;
    }
    QCOMPARE(record->fields(), fields);
    QCOMPARE(record->version_code().value_or(-1), fields.first().trimmed().toLongLong());
}

void VersionRecordTest::record_fails_at_missing_field() {
    const VersionRecord record = *parse_version_reply("105*update_1.0.5.zip*d*i*/p");
    QCOMPARE(record.field(4).value_or("!"), QStringLiteral("/p"));
    QCOMPARE(record.package_directory().value_or("!"), QStringLiteral("/p"));
    const QString missing = QStringLiteral("the version reply has 5 fields; field %1 is missing");
    QVERIFY(!record.field(5));
    QCOMPARE(record.field(5).error(), missing.arg(5));
    QVERIFY(!record.version_number());
    QCOMPARE(record.version_number().error(), missing.arg(5));
    QVERIFY(!record.field(-1));
    QCOMPARE(record.field(-1).error(), missing.arg(-1));
    const Parsed<qint64> code = VersionRecord({"x1"}).version_code();
    QVERIFY(!code);
    QCOMPARE(code.error(), QStringLiteral("the version code \"x1\" is not a decimal integer"));
}

void VersionRecordTest::chooses_keywords_data() {
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<QString>("version_bit");
    QTest::addColumn<QString>("release_status");
    QTest::addColumn<QString>("keyword"); // empty: none, nothing is sent

    QTest::newRow("64 test") << false << "64"
                             << "false"
                             << "calligraphy_new_version_test";
    QTest::newRow("64 release") << false << "64"
                                << "true"
                                << "calligraphy_new_version";
    QTest::newRow("32 test") << false << "32"
                             << "false"
                             << "calligraphy_new_version_32_test";
    QTest::newRow("32 release") << false << "32"
                                << "true"
                                << "calligraphy_new_version_32";
    QTest::newRow("True with capital T") << false << "64"
                                         << "True"
                                         << "";
    QTest::newRow("TRUE") << false << "64"
                          << "TRUE"
                          << "";
    QTest::newRow("64 on a line of its own") << false << "\n    64\n"
                                             << "true"
                                             << "";
    QTest::newRow("blank after 32") << false << "32 "
                                    << "false"
                                    << "";
    QTest::newRow("other build") << false << "16"
                                 << "true"
                                 << "";
    QTest::newRow("firmware release") << true << ""
                                      << "true"
                                      << "arm_new_version";
    QTest::newRow("firmware test") << true << ""
                                   << "false"
                                   << "arm_new_version_test";
    QTest::newRow("firmware True") << true << ""
                                   << "True"
                                   << "";
    QTest::newRow("firmware empty") << true << ""
                                    << ""
                                    << "";
}

void VersionRecordTest::chooses_keywords() {
    QFETCH(bool, firmware);
    QFETCH(QString, version_bit);
    QFETCH(QString, release_status);
    QFETCH(QString, keyword);
    const std::optional<QString> chosen =
        firmware ? firmware_keyword(release_status) : software_keyword(version_bit, release_status);
    QCOMPARE(chosen.value_or(QString()), keyword);
    QCOMPARE(chosen.has_value(), !keyword.isEmpty());
}

void VersionRecordTest::chain_keyword_counts_back() {
    QCOMPARE(chain_keyword(2), QStringLiteral("calligraphy_version_2"));
    QCOMPARE(chain_keyword(1), QStringLiteral("calligraphy_version_1"));
}

QTEST_APPLESS_MAIN(VersionRecordTest)
#include "test_version_record.moc"
