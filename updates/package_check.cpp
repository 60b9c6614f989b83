#include "updates/package_check.h"

#include "base/guarded.h"

#include <optional>

MinisignKey configured_package_key(const Settings& settings) {
    if (!settings.public_key_issue.isEmpty())
        fail(settings.public_key_issue);
    QString error;
    const std::optional<MinisignKey> key = parse_minisign_key(settings.package_public_key, &error);
    if (!key)
        fail(error);
    return *key;
}

void check_package(const MinisignKey& key, const QByteArray& signature_file, const QString& path,
                   const PackageExpectation& expected, const QByteArray& prehash) {
    QString error;
    const std::optional<MinisignSignature> signature =
        parse_minisign_signature(signature_file, &error);
    if (!signature)
        fail(error);
    // A prehashed signature needs only the digest; the legacy form needs the file.
    const SignatureResult checked = signature->prehashed() && !prehash.isEmpty()
                                        ? check_minisign(key, *signature, prehash, QByteArray())
                                        : check_minisign_file(key, *signature, path);
    if (!checked.ok)
        fail(checked.message);
    // Only once the comment is known to be the signer's do its fields mean anything.
    const std::optional<PackageClaim> claim =
        parse_package_claim(signature->trusted_comment, &error);
    if (!claim)
        fail(error);
    const QString mismatch = claim_mismatch(*claim, expected);
    if (!mismatch.isEmpty())
        fail(mismatch);
}
