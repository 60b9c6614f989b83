// The package signature check against signatures made by the real minisign.
#include "fixtures.h"
#include "updates/minisign.h"

#include <QtTest>

namespace {

StepResult check_file(const QString& key_line, const QString& package) {
    const Parsed<MinisignKey> key = parse_minisign_key(key_line);
    if (!key)
        return StepResult::failure(StepStatus::local_error, key.error());
    const Parsed<MinisignSignature> signature =
        parse_minisign_signature(file_bytes(package + ".minisig"));
    if (!signature)
        return StepResult::failure(StepStatus::local_error, signature.error());
    return check_minisign_file(*key, *signature, package);
}

// The key line with the same key id but other key bytes.
QString same_id_other_key(const QString& key_line) {
    QByteArray bytes = QByteArray::fromBase64(key_line.toLatin1());
    bytes[20] = char(bytes[20] ^ 0x55);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class MinisignTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checks_signatures_data();
    void checks_signatures();
    void refuses_malformed_signature_files_data();
    void refuses_malformed_signature_files();
    void refuses_malformed_keys_data();
    void refuses_malformed_keys();
    void streamed_hash_equals_file_hash();

private:
    MinisignKeys keys_;
    MinisignKeys other_keys_;
};

void MinisignTest::initTestCase() {
    QString error;
    QVERIFY2(make_minisign_keys("keys", &keys_, &error), qPrintable(error));
    QVERIFY2(make_minisign_keys("other_keys", &other_keys_, &error), qPrintable(error));
}

void MinisignTest::checks_signatures_data() {
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QString>("change"); // what happens after signing
    QTest::addColumn<QString>("reason"); // empty: the check passes

    for (const bool legacy : {false, true}) {
        const QString form = legacy ? " (legacy Ed)" : " (prehashed ED)";
        QTest::newRow(qPrintable("intact" + form)) << legacy << ""
                                                   << "";
        QTest::newRow(qPrintable("package altered" + form)) << legacy << "package"
                                                            << "does not hold";
        QTest::newRow(qPrintable("trusted comment altered" + form)) << legacy << "comment"
                                                                    << "trusted comment";
        QTest::newRow(qPrintable("other key" + form)) << legacy << "other_key"
                                                      << "signed with key";
        QTest::newRow(qPrintable("same key id, other key" + form)) << legacy << "same_id"
                                                                   << "does not hold";
        QTest::newRow(qPrintable("empty package" + form)) << legacy << "empty"
                                                          << "";
        // Made anew by the key's owner: text read up to the NUL would claim
        // a name that was never signed alone.
        QTest::newRow(qPrintable("trusted comment signed anew" + form)) << legacy << "resigned"
                                                                        << "";
        QTest::newRow(qPrintable("a NUL in a trusted comment signed anew" + form))
            << legacy << "nul"
            << "NUL";
    }
}

void MinisignTest::checks_signatures() {
    QFETCH(bool, legacy);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const QString package = QStringLiteral("package.zip");
    QVERIFY(write_file(package, change == "empty" ? QByteArray() : random_bytes(300000, 7)));
    QString error;
    QVERIFY2(minisign_sign(keys_, package, legacy, &error), qPrintable(error));
    QString key_line = keys_.public_key_line;
    if (change == "package") {
        QVERIFY(flip_bit(package, 150000));
    } else if (change == "comment") {
        QVERIFY(forge_trusted_comment(package + ".minisig", "x"));
    } else if (change == "resigned" || change == "nul") {
        const QByteArray comment =
            "file:update_1.0.1.zip" +
            QByteArray(change == "nul" ? "\0x" : "", change == "nul" ? 2 : 0) +
            " code:101 kind:software";
        QVERIFY(resign_trusted_comment(keys_, package + ".minisig", comment));
    } else if (change == "other_key") {
        key_line = other_keys_.public_key_line;
    } else if (change == "same_id") {
        key_line = same_id_other_key(key_line);
    }
    const StepResult result = check_file(key_line, package);
    QCOMPARE(result.ok(), reason.isEmpty());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
}

void MinisignTest::refuses_malformed_signature_files_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good_line =
        QByteArray("ED" + QByteArray(8, 'k') + QByteArray(64, 's')).toBase64();
    const QByteArray global = QByteArray(64, 'g').toBase64();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("three lines") << QByteArray("untrusted comment: x\n" + good_line +
                                               "\ntrusted comment: t\n");
    QTest::newRow("no untrusted comment")
        << QByteArray("comment: x\n" + good_line + "\ntrusted comment: t\n" + global + "\n");
    QTest::newRow("signature not base64")
        << QByteArray("untrusted comment: x\n!!!!\ntrusted comment: t\n" + global + "\n");
    QTest::newRow("signature too short")
        << QByteArray("untrusted comment: x\n" + QByteArray("ED1234").toBase64() +
                      "\ntrusted comment: t\n" + global + "\n");
    QTest::newRow("unknown algorithm")
        << QByteArray("untrusted comment: x\n" +
                      QByteArray("XY" + QByteArray(8, 'k') + QByteArray(64, 's')).toBase64() +
                      "\ntrusted comment: t\n" + global + "\n");
    QTest::newRow("no trusted comment")
        << QByteArray("untrusted comment: x\n" + good_line + "\ncomment: t\n" + global + "\n");
    QTest::newRow("global signature short")
        << QByteArray("untrusted comment: x\n" + good_line + "\ntrusted comment: t\n" +
                      QByteArray(10, 'g').toBase64() + "\n");
}

void MinisignTest::refuses_malformed_signature_files() {
    QFETCH(QByteArray, bytes);
    const Parsed<MinisignSignature> signature = parse_minisign_signature(bytes);
    QVERIFY(!signature);
    QVERIFY(!signature.error().isEmpty());
}

void MinisignTest::refuses_malformed_keys_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("not base64") << "RW not a key";
    QTest::newRow("wrong length") << QString::fromLatin1(QByteArray("Ed12345678").toBase64());
    QTest::newRow("wrong algorithm")
        << QString::fromLatin1(QByteArray("XX" + QByteArray(40, 'k')).toBase64());
}

void MinisignTest::refuses_malformed_keys() {
    QFETCH(QString, text);
    const Parsed<MinisignKey> key = parse_minisign_key(text);
    QVERIFY(!key);
    QVERIFY(!key.error().isEmpty());
}

void MinisignTest::streamed_hash_equals_file_hash() {
    // The fetch hashes the package block by block as it arrives.
    const QByteArray bytes = random_bytes(100000, 3);
    QVERIFY(write_file("streamed.zip", bytes));
    QString error;
    QVERIFY2(minisign_sign(keys_, "streamed.zip", false, &error), qPrintable(error));
    PackageHasher pieces;
    for (int at = 0; at < bytes.size(); at += 8192)
        pieces.add(bytes.constData() + at, std::min(8192, int(bytes.size()) - at));
    const Parsed<MinisignKey> key = parse_minisign_key(keys_.public_key_line);
    const Parsed<MinisignSignature> signature =
        parse_minisign_signature(file_bytes("streamed.zip.minisig"));
    QVERIFY(key && signature);
    QVERIFY(check_minisign(*key, *signature, pieces.finish(), QByteArray()).ok());
}

QTEST_GUILESS_MAIN(MinisignTest)
#include "test_minisign.moc"
