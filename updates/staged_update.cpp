#include "updates/staged_update.h"

#include "base/guarded.h"
#include "updates/install_transaction.h"
#include "updates/package_check.h"
#include "updates/version_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// How many applied packages the record remembers; older ones are older
// versions too, which the version code already refuses.
constexpr int remembered_packages = 32;

// A regular file of its own, not a link to one somewhere else.
bool is_plain_regular_file(const QFileInfo& info) {
    return info.isFile() && !info.isSymLink();
}

QByteArray read_signature(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        fail(QStringLiteral("its signature %1 is missing").arg(staged_signature_name()));
    if (!is_plain_regular_file(info))
        fail(QStringLiteral("its signature %1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(max_signature_bytes + 1);
    if (bytes.size() > max_signature_bytes)
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(max_signature_bytes));
    return bytes;
}

// The packages applied so far, one signature hash a line.
QByteArrayList read_applied(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList applied = file.read(remembered_packages * 130).split('\n');
    applied.removeAll(QByteArray());
    return applied;
}

// A staged package that can never apply: removed with both its files, and
// said once, here.
struct NeverApplies {
    QString why;
};

qint64 installed_code(const QString& directory) {
    const LoadedVersionFile installed = VersionFile::load(
        QDir(directory).filePath(software_version_path()), VersionFileKind::software);
    if (!installed.result.ok())
        fail(QStringLiteral("the installed version cannot be read: %1")
                 .arg(installed.result.message));
    const Parsed<qint64> code = installed.file.version_code();
    if (!code)
        fail(QStringLiteral("the installed version cannot be read: %1").arg(code.error()));
    return *code;
}

void apply(const Settings& settings, const QString& package, const QString& signature_path,
           const QString& directory) {
    const MinisignKey key = value_or_fail(configured_package_key(settings));
    const MinisignSignature signature =
        value_or_fail(parse_minisign_signature(read_signature(signature_path)));
    // The publisher's signature over the package itself: the same package
    // has it whatever comments were put around it.
    const QByteArray applied_hash =
        QCryptographicHash::hash(signature.algorithm + signature.key_id + signature.signature,
                                 QCryptographicHash::Sha256)
            .toHex();
    const QString applied_path = QDir(directory).filePath(staged_applied_path());
    QByteArrayList applied = read_applied(applied_path);
    if (applied.contains(applied_hash))
        throw NeverApplies{QStringLiteral("it was applied before (signature %1)")
                               .arg(QString::fromLatin1(applied_hash.left(16)))};
    // A staged package belongs to the version that brought it along: one left
    // over from an older version, or replayed, would take the programs back.
    PackageExpectation expected;
    expected.file = staged_package_name();
    expected.kind = PackageKind::software;
    expected.code = installed_code(directory);
    const StepResult checked =
        check_package(key, read_signature(signature_path), package, expected);
    if (!checked.ok()) {
        // Codes only grow: a package signed for an older version never applies.
        const Parsed<PackageClaim> claim = parse_package_claim(signature.trusted_comment);
        if (claim && claim->file == expected.file && claim->kind == expected.kind &&
            claim->code < expected.code && check_minisign_file(key, signature, package).ok())
            throw NeverApplies{QStringLiteral("it belongs to version %1, older than the "
                                              "installed %2")
                                   .arg(claim->code)
                                   .arg(expected.code)};
        fail(checked.message);
    }
    applied.append(applied_hash);
    applied = applied.mid(qMax(0, int(applied.size()) - remembered_packages));
    InstallRequest request;
    request.archive = package;
    request.name = staged_package_name();
    request.max_unpacked_bytes = settings.max_unpacked_mib * 1024 * 1024;
    // Recorded by the same transaction as the files: applied exactly when recorded.
    request.files.append({staged_applied_path(), applied.join('\n') + '\n'});
    const StepResult unpacked = install_package(directory, request);
    if (!unpacked.ok())
        fail(unpacked.message);
    if (!QFile::remove(package))
        log_info(QStringLiteral("the staged package %1 was applied but cannot be deleted; the "
                                "next start removes it")
                     .arg(package));
    QFile::remove(signature_path); // spent with its package
}

} // namespace

QString staged_package_name() {
    return QStringLiteral("update.zip");
}

QString staged_signature_name() {
    return QStringLiteral("update.zip.minisig");
}

QString staged_applied_path() {
    return QStringLiteral("version_info/staged_applied.txt");
}

bool is_staged_package_name(const QString& name) {
    return name.compare(staged_package_name(), Qt::CaseInsensitive) == 0;
}

StagedResult apply_staged_update(const Settings& settings, const QString& directory) {
    const QString package = QDir(directory).filePath(staged_package_name());
    const QString signature = QDir(directory).filePath(staged_signature_name());
    const QFileInfo info(package);
    StagedResult result;
    if (!info.exists() && !info.isSymLink())
        return result;
    try {
        if (!is_plain_regular_file(info))
            fail(QStringLiteral("it is not a regular file"));
        apply(settings, package, signature, directory);
        result.outcome = StagedOutcome::applied;
    } catch (const NeverApplies& never) {
        QFile::remove(package);
        QFile::remove(signature);
        result.outcome = StagedOutcome::removed;
        result.result = StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("the staged package %1 can never be applied, so it is removed: %2")
                .arg(package, never.why));
        log_info(result.result.message);
    } catch (const Failure& failure) {
        result.outcome = StagedOutcome::left_in_place;
        result.result = StepResult::failure(
            StepStatus::local_error, QStringLiteral("the staged package %1 is not applied: %2")
                                         .arg(package, failure.text()));
        log_info(result.result.message);
    }
    return result;
}

StagedResult apply_staged_update() {
    return apply_staged_update(load_settings(), QDir::currentPath());
}
