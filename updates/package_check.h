#pragma once

#include "base/settings.h"
#include "updates/minisign.h"
#include "updates/package_claim.h"

#include <QByteArray>
#include <QString>

// Largest signature file taken from the server or the disk.
constexpr int max_signature_bytes = 16 * 1024;

// The configured package key, or why there is none that can be trusted.
Parsed<MinisignKey> configured_package_key(const Settings& settings);

// Checks the package file at `path` against the bytes of its .minisig: the key
// id, the signature over the file, the trusted comment, and that the comment
// claims the expected package (name, version code, kind, newer than the
// installed one). `prehash` is the file's BLAKE2b-512 when it was computed as
// the file arrived (empty: read from the file). A package that fails a check
// gives a local_error with the reason.
StepResult check_package(const MinisignKey& key, const QByteArray& signature_file,
                         const QString& path, const PackageExpectation& expected,
                         const QByteArray& prehash = QByteArray());
