#include "updates/package_check.h"

Parsed<MinisignKey> configured_package_key(const Settings& settings) {
    if (!settings.public_key_issue.isEmpty())
        return Parsed<MinisignKey>::refused(settings.public_key_issue);
    return parse_minisign_key(settings.package_public_key);
}

StepResult check_package(const MinisignKey& key, const QByteArray& signature_file,
                         const QString& path, const PackageExpectation& expected,
                         const QByteArray& prehash) {
    const Parsed<MinisignSignature> signature = parse_minisign_signature(signature_file);
    if (!signature)
        return StepResult::failure(StepStatus::local_error, signature.error());
    // A prehashed signature needs only the digest; the legacy form needs the file.
    if (signature->prehashed() && !prehash.isEmpty()) {
        const Checked checked = check_minisign(key, *signature, prehash, QByteArray());
        if (!checked)
            return StepResult::failure(StepStatus::local_error, checked.error());
    } else {
        const StepResult checked = check_minisign_file(key, *signature, path);
        if (!checked.ok())
            return checked;
    }
    // Only once the comment is known to be the signer's do its fields mean anything.
    const Parsed<PackageClaim> claim = parse_package_claim(signature->trusted_comment);
    if (!claim)
        return StepResult::failure(StepStatus::local_error, claim.error());
    const Checked matches = claim_matches(*claim, expected);
    if (!matches)
        return StepResult::failure(StepStatus::local_error, matches.error());
    return StepResult::success();
}
