#pragma once

#include "base/settings.h"
#include "updates/package_claim.h"
#include "updates/step_result.h"
#include "updates/version_record.h"

#include <QString>

#include <functional>

// The two callers' orders of the fetch.
enum class FetchVariant {
    // Updater: the local file first, then SIZE once and the file name; the
    // control connection is closed before the check and the unpacking.
    updater,
    // Firmware worker: the file name right after CWD; SIZE, the local file,
    // SIZE again; the control connection stays open until after unpacking.
    firmware,
};

// What a fetch is for and how it reports to its caller, on the caller's thread.
struct FetchOptions {
    // The updater fetches software, the firmware worker firmware.
    FetchVariant variant = FetchVariant::updater;
    // The version code the version service named for the package; the
    // signature must claim it. Without one nothing is fetched.
    std::optional<qint64> version_code;
    // The version installed now, when known; the package must be newer.
    std::optional<qint64> installed_code;
    // The version the package installs, recorded in the software version
    // file by the same transaction as the package's files; none: the file is
    // left alone.
    std::optional<VersionRecord> recorded_version;
    std::function<void(const QString&)> on_file_name; // the package's name, once
    std::function<void(int)> on_progress;             // 0..100, once per block
    std::function<bool()> stop_requested;             // checked between steps and blocks
};

// The blocking exchanges of one fetch that each may take the network time-out:
// connecting, the greeting, USER, PASS, CWD, SIZE twice, TYPE I, and PASV, the
// data connection, RETR and its end for the package and its signature.
constexpr int fetch_exchanges = 16;

// A fetch's overall deadline: its package's bytes at the rate floor, plus the
// time-out for each exchange. A package of 1 MiB with the 6 s time-out: 1024 s
// + 96 s.
qint64 fetch_deadline_ms(qint64 package_bytes, int timeout_ms);

// The per-block progress: received / total in double precision, times 100,
// truncated (57 of 100 gives 56), kept within 0..100.
int progress_percent(qint64 received, qint64 total);

// The channel a variant fetches for.
PackageKind fetched_kind(FetchVariant variant);

// Brings one package from the FTP server into the working directory: the name
// must have the channel's form and be a plain name under every platform's
// rules; log in,
// change to `package_directory`, SIZE, TYPE I, PASV, RETR in blocks of at
// most 8192 bytes into `<package_file_name>.part` (created afresh), then
// `<package_file_name>.minisig`; checks the signature against the configured
// key, and that its trusted comment claims this name, the expected version
// code and the channel's kind (PackageExpectation); only then installs the
// archive into the working directory as one transaction (install_package:
// bounded by maxUnpackedMiB, with the recorded version when one is given) and
// deletes the download. "update.zip" is never fetched. A SIZE above the configured cap
// (maxPackageMiB) or the free space of the working directory's disk is
// refused before the transfer, and the whole fetch ends at its deadline
// (fetch_deadline_ms). Settings come from load_settings().
// A failure is logged with its reason, ends the fetch and leaves no package
// file behind; the password is never logged.
StepResult fetch_package(const QString& package_directory, const QString& package_file_name,
                         const FetchOptions& options = {});

// The same with settings given by the caller.
StepResult fetch_package(const Settings& settings, const QString& package_directory,
                         const QString& package_file_name, const FetchOptions& options = {});
