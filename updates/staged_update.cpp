#include "updates/staged_update.h"

#include "base/guarded.h"
#include "updates/package_check.h"
#include "updates/version_file.h"
#include "updates/zip_extract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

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

void apply(const Settings& settings, const QString& package, const QString& signature,
           const QString& directory) {
    const MinisignKey key = value_or_fail(configured_package_key(settings));
    // A staged package belongs to the version that brought it along: one left
    // over from an older version, or replayed, would take the programs back.
    PackageExpectation expected;
    expected.file = staged_package_name();
    expected.kind = PackageKind::software;
    const LoadedVersionFile installed = VersionFile::load(
        QDir(directory).filePath(software_version_path()), VersionFileKind::software);
    if (!installed.result.ok())
        fail(QStringLiteral("the installed version cannot be read: %1")
                 .arg(installed.result.message));
    const Parsed<qint64> installed_code = installed.file.version_code();
    if (!installed_code)
        fail(
            QStringLiteral("the installed version cannot be read: %1").arg(installed_code.error()));
    expected.code = *installed_code;
    const StepResult checked = check_package(key, read_signature(signature), package, expected);
    if (!checked.ok())
        fail(checked.message);
    const StepResult unpacked = extract_archive(package, directory);
    if (!unpacked.ok())
        fail(unpacked.message);
    if (!QFile::remove(package))
        fail(QStringLiteral("it was unpacked but cannot be deleted"));
    QFile::remove(signature); // spent with its package
}

} // namespace

QString staged_package_name() {
    return QStringLiteral("update.zip");
}

QString staged_signature_name() {
    return QStringLiteral("update.zip.minisig");
}

bool is_staged_package_name(const QString& name) {
    return name.compare(staged_package_name(), Qt::CaseInsensitive) == 0;
}

StagedResult apply_staged_update(const Settings& settings, const QString& directory) {
    const QString package = QDir(directory).filePath(staged_package_name());
    const QFileInfo info(package);
    StagedResult result;
    if (!info.exists() && !info.isSymLink())
        return result;
    try {
        if (!is_plain_regular_file(info))
            fail(QStringLiteral("it is not a regular file"));
        apply(settings, package, QDir(directory).filePath(staged_signature_name()), directory);
        result.outcome = StagedOutcome::applied;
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
