#include "updates/package_claim.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

constexpr int max_shown_value = 200;

QString shown(const QByteArray& value) {
    const QByteArray cut = value.left(max_shown_value);
    return QString::fromUtf8(cut.constData(), int(cut.size()));
}

} // namespace

QString package_kind_name(PackageKind kind) {
    return kind == PackageKind::firmware ? QStringLiteral("firmware") : QStringLiteral("software");
}

QString trusted_comment_for(const PackageClaim& claim) {
    return QStringLiteral("file:%1 code:%2 kind:%3")
        .arg(claim.file)
        .arg(claim.code)
        .arg(package_kind_name(claim.kind));
}

Parsed<PackageClaim> parse_package_claim(const QByteArray& trusted_comment) {
    static const QList<QByteArray> keys = {"file", "code", "kind"};
    std::vector<std::optional<QByteArray>> values(size_t(keys.size()));
    // minisign's own default comment separates its fields by tabs.
    const QList<QByteArray> fields = QByteArray(trusted_comment).replace('\t', ' ').split(' ');
    for (const QByteArray& field : fields) {
        const int colon = field.indexOf(':');
        const int index = colon < 0 ? -1 : keys.indexOf(field.left(colon));
        if (index < 0)
            continue;
        if (values[size_t(index)]) {
            // Two values: neither can be trusted to be the one meant.
            return Parsed<PackageClaim>::refused(
                QStringLiteral("the signature's trusted comment names \"%1:\" twice")
                    .arg(QString::fromLatin1(keys[index])));
        }
        values[size_t(index)] = field.mid(colon + 1);
    }
    QStringList missing;
    for (int i = 0; i < keys.size(); ++i) {
        if (!values[size_t(i)])
            missing << QString::fromLatin1(keys[i]) + QLatin1Char(':');
    }
    if (!missing.isEmpty()) {
        return Parsed<PackageClaim>::refused(
            QStringLiteral("the signature's trusted comment lacks %1 (sign with minisign -t "
                           "\"file:<name> code:<n> kind:software|firmware\")")
                .arg(missing.join(QStringLiteral(" and "))));
    }
    for (const char c : trusted_comment) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return Parsed<PackageClaim>::refused(
                QStringLiteral("the signature's trusted comment holds the control character "
                               "0x%1")
                    .arg(int(static_cast<unsigned char>(c)), 2, 16, QLatin1Char('0')));
    }
    PackageClaim claim;
    claim.file = QString::fromUtf8(values[0]->constData(), int(values[0]->size()));
    const QByteArray& code = *values[1];
    bool code_ok = !code.isEmpty() && code.size() <= 18;
    for (const char c : code)
        code_ok = code_ok && c >= '0' && c <= '9';
    if (!code_ok) {
        return Parsed<PackageClaim>::refused(
            QStringLiteral("the signature's trusted comment has the code \"%1\", which is "
                           "not a decimal number")
                .arg(shown(code)));
    }
    claim.code = code.toLongLong();
    const QByteArray& kind = *values[2];
    if (kind == "software") {
        claim.kind = PackageKind::software;
    } else if (kind == "firmware") {
        claim.kind = PackageKind::firmware;
    } else {
        return Parsed<PackageClaim>::refused(
            QStringLiteral("the signature's trusted comment has the kind \"%1\", neither "
                           "software nor firmware")
                .arg(shown(kind)));
    }
    return claim;
}

Checked claim_matches(const PackageClaim& claim, const PackageExpectation& expected) {
    if (claim.file != expected.file) {
        return Checked::refused(
            QStringLiteral("the signature is for the file \"%1\", not for \"%2\"")
                .arg(claim.file.left(max_shown_value), expected.file));
    }
    if (claim.kind != expected.kind) {
        return Checked::refused(
            QStringLiteral("the package is signed as %1, not as %2")
                .arg(package_kind_name(claim.kind), package_kind_name(expected.kind)));
    }
    if (claim.code != expected.code) {
        return Checked::refused(
            QStringLiteral("the package is signed as version %1, not as version %2, the one "
                           "it is to be installed as")
                .arg(claim.code)
                .arg(expected.code));
    }
    if (expected.installed_code && claim.code <= *expected.installed_code) {
        return Checked::refused(
            QStringLiteral("the package is version %1, not newer than the installed %2")
                .arg(claim.code)
                .arg(*expected.installed_code));
    }
    return check_holds();
}

bool has_channel_name(const QString& name, PackageKind kind) {
    static const QRegularExpression software(QStringLiteral("\\Aupdate_.*\\.zip\\z"));
    static const QRegularExpression firmware(QStringLiteral("\\Aarm_server_V.*_[0-9]+\\.zip\\z"));
    return (kind == PackageKind::firmware ? firmware : software).match(name).hasMatch();
}
