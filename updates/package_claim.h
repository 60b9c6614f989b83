#pragma once

#include "base/parsed.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The two channels a package can be published on.
enum class PackageKind { software, firmware };

// "software" or "firmware", as the trusted comment spells it.
QString package_kind_name(PackageKind kind);

// What a package's signed trusted comment says about it. Publishers sign with
// `minisign -t "file:<name> code:<n> kind:software|firmware"`, so the
// signature binds the package to its name, its version code and its channel.
struct PackageClaim {
    QString file;
    qint64 code = 0;
    PackageKind kind = PackageKind::software;
};

// The trusted comment that states `claim`, in the form publishers sign.
QString trusted_comment_for(const PackageClaim& claim);

// Reads the claim from a trusted comment: blank-separated "key:value" fields
// of which "file:", "code:" (decimal digits) and "kind:" must each appear
// exactly once; other fields (a timestamp) are ignored. Refused, with a
// message naming what is missing or malformed, otherwise. Pure.
Parsed<PackageClaim> parse_package_claim(const QByteArray& trusted_comment);

// What the client installs: the package the version service named, on the
// channel that was asked, and (when known) the version installed now.
struct PackageExpectation {
    QString file;
    qint64 code = 0;
    PackageKind kind = PackageKind::software;
    std::optional<qint64> installed_code;
};

// Whether the signed claim is the expected package: the same name, the same
// code, the same kind, and a code newer than the installed one; else why not.
// Pure.
Checked claim_matches(const PackageClaim& claim, const PackageExpectation& expected);

// Whether a package name has its channel's form, before anything is fetched:
// software "update_(.*)\.zip", firmware "arm_server_V(.*)_[0-9]+\.zip", each matching
// the whole name.
bool has_channel_name(const QString& name, PackageKind kind);
