// The two version files: reading, rewriting from a record, whole-file replacement.
#include "fixtures.h"
#include "updates/version_file.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const QByteArray software_file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<info>\n"
                                 "    <!-- installed software -->\n"
                                 "    <version version_code=\"100\"/>\n"
                                 "    <version_bit>64</version_bit>\n"
                                 "    <release_status>false</release_status>\n"
                                 "    <group>\n"
                                 "        <version_name>update_1.0.0.zip</version_name>\n"
                                 "        <version_date>2024-01-01</version_date>\n"
                                 "    </group>\n"
                                 "    <update_info>first</update_info>\n"
                                 "    <update_package_address>/pkg</update_package_address>\n"
                                 "    <version_number>1.0.0</version_number>\n"
                                 "    <package_size>10</package_size>\n"
                                 "</info>\n";

const QByteArray firmware_file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<arm>\n"
                                 "  <arm_version version_code=\"3\"/>\n"
                                 "  <release_status>true</release_status>\n"
                                 "  <version_name>arm_server_V1.0.3_1.zip</version_name>\n"
                                 "  <release_date>2024-01-01</release_date>\n"
                                 "  <update_info>first</update_info>\n"
                                 "  <update_package_address>/fw</update_package_address>\n"
                                 "  <version_number>1.0.3</version_number>\n"
                                 "  <file_size>10</file_size>\n"
                                 "</arm>\n";

const VersionRecord record_0105({"0105", "update_1.0.5.zip", "2024-05-01", "fixes", "/pkg/x64",
                                 "1.0.5", "5120"});

VersionFileKind kind_of(bool firmware) {
    return firmware ? VersionFileKind::firmware : VersionFileKind::software;
}

QString written(const QString& name, const QByteArray& content) {
    write_file(name, content);
    return name;
}

// The loaded file; a failed load leaves it without a tree, so every read is refused.
VersionFile loaded(const QString& path, VersionFileKind kind) {
    return VersionFile::load(path, kind).file;
}

} // namespace

class VersionFileTest : public QObject {
    Q_OBJECT

private slots:
    void rewrite_keeps_layout();
    void stores_code_by_kind_data();
    void stores_code_by_kind();
    void special_characters_round_trip();
    void each_kind_keeps_to_its_code_element_data();
    void each_kind_keeps_to_its_code_element();
    void empty_field_stays_rewritable_data();
    void empty_field_stays_rewritable();
    void rewrite_that_cannot_store_leaves_file_data();
    void rewrite_that_cannot_store_leaves_file();
    void failed_save_leaves_old_file();
    void reads_by_tag_data();
    void reads_by_tag();
    void installed_files_are_usable();
};

void VersionFileTest::rewrite_keeps_layout() {
    const StepResult first = rewrite_version_file(written("layout.xml", software_file),
                                                  VersionFileKind::software, record_0105);
    QVERIFY2(first.ok(), qPrintable(first.message));
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?><info>\n"
                                "    <!-- installed software -->\n"
                                "    <version version_code=\"0105\"/>\n"
                                "    <version_bit>64</version_bit>\n"
                                "    <release_status>false</release_status>\n"
                                "    <group>\n"
                                "        <version_name>update_1.0.5.zip</version_name>\n"
                                "        <version_date>2024-05-01</version_date>\n"
                                "    </group>\n"
                                "    <update_info>fixes</update_info>\n"
                                "    <update_package_address>/pkg/x64</update_package_address>\n"
                                "    <version_number>1.0.5</version_number>\n"
                                "    <package_size>5120</package_size>\n"
                                "</info>";
    QCOMPARE(file_bytes("layout.xml"), expected);
    // A second rewrite changes nothing more.
    const StepResult second =
        rewrite_version_file("layout.xml", VersionFileKind::software, record_0105);
    QVERIFY2(second.ok(), qPrintable(second.message));
    QCOMPARE(file_bytes("layout.xml"), expected);
}

void VersionFileTest::stores_code_by_kind_data() {
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stored");

    QTest::newRow("software keeps 0105") << false << "0105"
                                         << "0105";
    QTest::newRow("firmware writes 105") << true << "0105"
                                         << "105";
    QTest::newRow("software keeps a blank") << false << "105 "
                                            << "105 ";
    QTest::newRow("firmware drops the blank") << true << "105 "
                                              << "105";
}

void VersionFileTest::stores_code_by_kind() {
    QFETCH(bool, firmware);
    QFETCH(QString, code);
    QFETCH(QString, stored);
    const QString path = written("code.xml", firmware ? firmware_file : software_file);
    QStringList fields = record_0105.fields();
    fields[0] = code;
    const StepResult rewritten =
        rewrite_version_file(path, kind_of(firmware), VersionRecord(fields));
    QVERIFY2(rewritten.ok(), qPrintable(rewritten.message));
    const LoadedVersionFile reloaded = VersionFile::load(path, kind_of(firmware));
    QVERIFY2(reloaded.result.ok(), qPrintable(reloaded.result.message));
    const QString tag = firmware ? "arm_version" : "version";
    QCOMPARE(
        reloaded.file.document().documentElement().firstChildElement(tag).attribute("version_code"),
        stored);
    QCOMPARE(reloaded.file.version_code().value_or(-1), 105);
    QCOMPARE(reloaded.file.text(firmware ? "release_date" : "version_date").value_or("!"),
             QStringLiteral("2024-05-01"));
    QCOMPARE(reloaded.file.text(firmware ? "file_size" : "package_size").value_or("!"),
             QStringLiteral("5120"));
}

void VersionFileTest::special_characters_round_trip() {
    const QString path = written("special.xml", software_file);
    QStringList fields = record_0105.fields();
    fields[3] = QStringLiteral("R&D <fix> \"quoted\" 修复");
    const StepResult rewritten =
        rewrite_version_file(path, VersionFileKind::software, VersionRecord(fields));
    QVERIFY2(rewritten.ok(), qPrintable(rewritten.message));
    QVERIFY(file_bytes(path).contains("R&amp;D &lt;fix&gt; &quot;quoted&quot;"));
    QCOMPARE(loaded(path, VersionFileKind::software).text("update_info").value_or("!"), fields[3]);
}

void VersionFileTest::each_kind_keeps_to_its_code_element_data() {
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("usable"); // the code reads and a rewrite stores

    QByteArray software_with_arm = software_file;
    software_with_arm.replace("<version version_code=\"100\"/>",
                              "<arm_version version_code=\"7\"/>");
    QByteArray firmware_with_version = firmware_file;
    firmware_with_version.replace("<arm_version", "<version version_code=\"900\"/><arm_version");
    QByteArray firmware_without_arm = firmware_file;
    firmware_without_arm.replace("<arm_version", "<version");

    QTest::newRow("software file holding only arm_version") << false << software_with_arm << false;
    QTest::newRow("firmware file with a version element first")
        << true << firmware_with_version << true;
    QTest::newRow("firmware file holding only version") << true << firmware_without_arm << false;
}

void VersionFileTest::each_kind_keeps_to_its_code_element() {
    QFETCH(bool, firmware);
    QFETCH(QByteArray, content);
    QFETCH(bool, usable);
    const QString path = written("kind.xml", content);
    const VersionFileKind kind = kind_of(firmware);
    const QString own_tag = firmware ? "arm_version" : "version";
    const QString other_tag = firmware ? "version" : "arm_version";
    const QString missing =
        QStringLiteral("the version file kind.xml has no element %1").arg(own_tag);
    if (!usable) {
        const Parsed<qint64> code = loaded(path, kind).version_code();
        QVERIFY(!code);
        QCOMPARE(code.error(), missing);
        const StepResult rewritten = rewrite_version_file(path, kind, record_0105);
        QVERIFY(!rewritten.ok());
        QCOMPARE(rewritten.status, StepStatus::local_error);
        QCOMPARE(rewritten.message, missing);
        QCOMPARE(file_bytes(path), content);
        return;
    }
    QCOMPARE(loaded(path, kind).version_code().value_or(-1), 3);
    const StepResult rewritten = rewrite_version_file(path, kind, record_0105);
    QVERIFY2(rewritten.ok(), qPrintable(rewritten.message));
    const QDomElement root = loaded(path, kind).document().documentElement();
    QCOMPARE(root.firstChildElement(own_tag).attribute("version_code"), QStringLiteral("105"));
    // The other kind's element is left as it was.
    QCOMPARE(root.firstChildElement(other_tag).attribute("version_code"), QStringLiteral("900"));
}

void VersionFileTest::empty_field_stays_rewritable_data() {
    QTest::addColumn<QByteArray>("content");

    QByteArray empty_element = software_file;
    empty_element.replace("<update_info>first</update_info>", "<update_info/>");
    QByteArray empty_pair = software_file;
    empty_pair.replace("<update_info>first</update_info>", "<update_info></update_info>");

    QTest::newRow("element with text") << software_file;
    QTest::newRow("element written <a/>") << empty_element;
    QTest::newRow("element written <a></a>") << empty_pair;
}

void VersionFileTest::empty_field_stays_rewritable() {
    QFETCH(QByteArray, content);
    const QString path = written("empty.xml", content);
    // The service sends an empty update information, then a later version fills it.
    QStringList fields = record_0105.fields();
    fields[3] = QString();
    const auto rewrite = [&] {
        return rewrite_version_file(path, VersionFileKind::software, VersionRecord(fields));
    };
    const StepResult emptied = rewrite();
    QVERIFY2(emptied.ok(), qPrintable(emptied.message));
    QVERIFY(file_bytes(path).contains("<update_info></update_info>"));
    fields[0] = "0106";
    const StepResult kept_empty = rewrite();
    QVERIFY2(kept_empty.ok(), qPrintable(kept_empty.message));
    fields[0] = "0107";
    fields[3] = "filled";
    const StepResult filled = rewrite();
    QVERIFY2(filled.ok(), qPrintable(filled.message));
    const VersionFile reloaded = loaded(path, VersionFileKind::software);
    QCOMPARE(reloaded.version_code().value_or(-1), 107);
    QCOMPARE(reloaded.text("update_info").value_or("!"), QStringLiteral("filled"));
}

void VersionFileTest::rewrite_that_cannot_store_leaves_file_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("reason");

    const QStringList seven = record_0105.fields();
    QByteArray missing = software_file;
    missing.replace("<package_size>10</package_size>", "");
    QByteArray comment_first = software_file;
    comment_first.replace("<update_info>first</update_info>",
                          "<update_info><!--c-->x</update_info>");
    QByteArray no_code_element = software_file;
    no_code_element.replace("<version version_code=\"100\"/>", "");
    QByteArray firmware_code_element = software_file;
    firmware_code_element.replace("<version version_code=", "<arm_version version_code=");

    const QString no_version = "the version file unchanged.xml has no element version";
    QTest::newRow("element missing")
        << missing << seven << "the version file unchanged.xml has no element package_size";
    QTest::newRow("first child is a comment")
        << comment_first << seven << "the element update_info in unchanged.xml holds no text";
    QTest::newRow("code element missing") << no_code_element << seven << no_version;
    QTest::newRow("only the firmware's code element")
        << firmware_code_element << seven << no_version;
    QTest::newRow("five fields") << software_file << QStringList(seven.mid(0, 5))
                                 << "a version record needs 7 fields to be stored; the reply has 5";
    QTest::newRow("code not an integer")
        << software_file << QStringList(QStringList{"abc"} + seven.mid(1))
        << "the version code \"abc\" is not a decimal integer";
}

void VersionFileTest::rewrite_that_cannot_store_leaves_file() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, fields);
    QFETCH(QString, reason);
    const QString path = written("unchanged.xml", content);
    const StepResult rewritten =
        rewrite_version_file(path, VersionFileKind::software, VersionRecord(fields));
    QVERIFY(!rewritten.ok());
    QCOMPARE(rewritten.status, StepStatus::local_error);
    QCOMPARE(rewritten.message, reason);
    QCOMPARE(file_bytes(path), content);
}

void VersionFileTest::failed_save_leaves_old_file() {
    const QString path = written("limited.xml", software_file);
    VersionFile file = loaded(path, VersionFileKind::software);
    QVERIFY(file.set_text("update_info", QString(200 * 1024, QLatin1Char('x'))));
    // Writes past 64 KB fail (EFBIG), even for root; the signal is ignored.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);
    const StepResult saved_file = file.save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!saved_file.ok());
    QCOMPARE(saved_file.status, StepStatus::local_error);
    QVERIFY2(saved_file.message.startsWith("cannot write the version file limited.xml: "),
             qPrintable(saved_file.message));
    QCOMPARE(file_bytes(path), software_file);
    // No half-written file is left beside it.
    QCOMPARE(QDir().entryList({"limited.xml*"}, QDir::Files | QDir::Hidden),
             QStringList{"limited.xml"});
}

void VersionFileTest::reads_by_tag_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text"); // "!" for a failure

    QTest::newRow("first match in document order")
        << QByteArray("<r><g><a>inner</a></g><a>outer</a></r>") << "a"
        << "inner";
    QTest::newRow("root never matches") << QByteArray("<a><b>x</b></a>") << "a"
                                        << "!";
    QTest::newRow("text on its own line kept whole")
        << QByteArray("<r><version_bit>\n    64\n</version_bit></r>") << "version_bit"
        << "\n    64\n";
    QTest::newRow("empty element has no value") << QByteArray("<r><a></a></r>") << "a"
                                                << "!";
    QTest::newRow("missing element") << QByteArray("<r/>") << "a"
                                     << "!";
    QTest::newRow("declared GBK")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><r><a>\xd0\xde\xb8\xb4</a></r>")
        << "a" << QString::fromUtf8("修复");
    QTest::newRow("not well-formed") << QByteArray("<r><a>x</r>") << "a"
                                     << "!";
    QTest::newRow("CDATA is text") << QByteArray("<r><a><![CDATA[1<2]]></a></r>") << "a"
                                   << "1<2";
}

void VersionFileTest::reads_by_tag() {
    QFETCH(QByteArray, content);
    QFETCH(QString, tag);
    QFETCH(QString, text);
    const QString path = written("read.xml", content);
    const Parsed<QString> got = loaded(path, VersionFileKind::software).text(tag);
    QCOMPARE(got.value_or("!"), text);
    QCOMPARE(got.error().isEmpty(), got.ok()); // a refusal says why
}

void VersionFileTest::installed_files_are_usable() {
    QDir::current().mkpath("version_info");
    for (const QString name : {"current_version.xml", "arm_current_version.xml"}) {
        const QString source = QStringLiteral(ROZO_SOURCE_DIR "/data/version_info/") + name;
        QCOMPARE(file_bytes(QStringLiteral(ROZO_STAGE_DIR "/version_info/") + name),
                 file_bytes(source));
        QFile::remove("version_info/" + name);
        QVERIFY(QFile::copy(source, "version_info/" + name));
    }
    const LoadedVersionFile software =
        VersionFile::load(software_version_path(), VersionFileKind::software);
    QVERIFY2(software.result.ok(), qPrintable(software.result.message));
    QVERIFY(software_keyword(software.file.text("version_bit").value_or("!"),
                             software.file.text("release_status").value_or("!")));
    const CurrentVersionName current = current_version_name();
    QVERIFY2(current.result.ok(), qPrintable(current.result.message));
    QCOMPARE(current.name, QStringLiteral("update_1.0.0.zip"));
    QVERIFY(software.file.version_code().value_or(-1) > 0);
    const LoadedVersionFile firmware =
        VersionFile::load(firmware_version_path(), VersionFileKind::firmware);
    QVERIFY2(firmware.result.ok(), qPrintable(firmware.result.message));
    QVERIFY(firmware_keyword(firmware.file.text("release_status").value_or("!")));
    QVERIFY(firmware.file.version_code().value_or(-1) > 0);
    // Both take a whole record.
    const VersionRecord record({"101", "x.zip", "d", "i", "/p", "1.0.1", "1"});
    const StepResult software_rewritten =
        rewrite_version_file(software_version_path(), VersionFileKind::software, record);
    QVERIFY2(software_rewritten.ok(), qPrintable(software_rewritten.message));
    const StepResult firmware_rewritten =
        rewrite_version_file(firmware_version_path(), VersionFileKind::firmware, record);
    QVERIFY2(firmware_rewritten.ok(), qPrintable(firmware_rewritten.message));
    QCOMPARE(loaded(firmware_version_path(), VersionFileKind::firmware).version_code().value_or(-1),
             101);
}

QTEST_APPLESS_MAIN(VersionFileTest)
#include "test_version_file.moc"
