#include "updates/package_fetch.h"

#include "base/guarded.h"
#include "base/network_timeout.h"
#include "updates/file_replace.h"
#include "updates/ftp_client.h"
#include "updates/install_transaction.h"
#include "updates/package_check.h"
#include "updates/rate_floor.h"
#include "updates/staged_update.h"
#include "updates/version_file.h"
#include "updates/zip_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

namespace {

// The name as it may appear in a log line: control characters shown as "?".
QString printable(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    }
    return text;
}

void check_stop(const FetchOptions& options) {
    if (options.stop_requested && options.stop_requested())
        fail(QStringLiteral("the fetch was stopped"));
}

// The package as it arrives: the local file, the running hash and the counts.
struct Download {
    QFile file;
    PackageHasher hasher;
    qint64 received = 0;
    qint64 total = 0;
};

// The files a fetch leaves behind on disk, removed unless the fetch succeeds:
// no half-received or unchecked package ever stays to be unpacked later.
class Leftovers {
public:
    Leftovers() = default;
    Leftovers(const Leftovers&) = delete;
    Leftovers& operator=(const Leftovers&) = delete;
    ~Leftovers() {
        for (const QString& path : paths_)
            QFile::remove(path);
    }
    void add(const QString& path) { paths_ << path; }
    void replace(const QString& old_path, const QString& new_path) {
        paths_.removeAll(old_path);
        paths_ << new_path;
    }
    void release() { paths_.clear(); }

private:
    QStringList paths_;
};

// The per-block step: count, write, report.
StepResult get_per(Download& download, const char* data, int size, const FetchOptions& options) {
    if (options.stop_requested && options.stop_requested())
        return StepResult::failure(StepStatus::network_error,
                                   QStringLiteral("the fetch was stopped"));
    // Not one byte past what SIZE announced: the announced size is all the disk is asked for.
    if (size > download.total - download.received) {
        return StepResult::failure(
            StepStatus::bad_reply,
            QStringLiteral("the FTP server sent more than the %1 bytes its SIZE reply announced")
                .arg(download.total));
    }
    download.received += size;
    // The disk refused it: a local failure, whatever the network did.
    if (download.file.write(data, size) != size) {
        return StepResult::failure(StepStatus::local_error,
                                   QStringLiteral("cannot write %1: %2")
                                       .arg(download.file.fileName(), download.file.errorString()));
    }
    download.hasher.add(data, size);
    if (options.on_progress)
        options.on_progress(progress_percent(download.received, download.total));
    return StepResult::success();
}

// The package arrives under a name of its own, created afresh: a file or a
// link planted under that name is never written through.
void create_download_file(Download& download, Leftovers& leftovers, const QString& path,
                          const QString& package_path) {
    // Left by an earlier run that was cut short; a link goes, not its target.
    QFile::remove(path);
    QFile::remove(package_path);
    download.file.setFileName(path);
    if (!download.file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("cannot create %1: %2").arg(path, download.file.errorString()));
    leftovers.add(path);
}

// A package larger than the configured cap or than the disk can hold is
// refused before its transfer: a server's SIZE is all it takes to ask for it.
void check_size(const Settings& settings, const QString& name, qint64 size) {
    const qint64 cap = settings.max_package_mib * 1024 * 1024;
    if (size > cap) {
        fail(QStringLiteral("the package %1 is %2 bytes, more than the limit of %3 MiB "
                            "(maxPackageMiB)")
                 .arg(name)
                 .arg(size)
                 .arg(settings.max_package_mib));
    }
    const QStorageInfo disk(QDir::currentPath());
    const qint64 free = disk.bytesAvailable();
    if (disk.isValid() && free >= 0 && size > free) {
        fail(QStringLiteral("the package %1 is %2 bytes, more than the %3 bytes free on the disk "
                            "of %4")
                 .arg(name)
                 .arg(size)
                 .arg(free)
                 .arg(QDir::currentPath()));
    }
}

// From the start of the fetch, now that the package's size is known.
QDeadlineTimer deadline_for(qint64 size, const QElapsedTimer& started) {
    return QDeadlineTimer(fetch_deadline_ms(size, network_timeout_ms()) - started.elapsed());
}

QByteArray retrieve_signature(FtpClient& ftp, const QString& name) {
    QByteArray signature;
    const StepResult got = ftp.retrieve(name, [&](const char* data, int size) {
        if (signature.size() + size > max_signature_bytes) {
            return StepResult::failure(
                StepStatus::bad_reply,
                QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(max_signature_bytes));
        }
        signature.append(data, size);
        return StepResult::success();
    });
    if (!got.ok())
        fail(QStringLiteral("cannot fetch the package's signature %1: %2").arg(name, got.message));
    return signature;
}

// What the request itself must pass before anything goes over the network:
// the name's form, the version it is to be installed as, and the settings a
// fetch needs. Gives what the package's signature must claim.
PackageExpectation checked_request(const Settings& settings, const QString& name,
                                   const FetchOptions& options) {
    if (!is_plain_file_name(name))
        fail(QStringLiteral("the package file name \"%1\" is not a plain file name")
                 .arg(printable(name)));
    // Only archives are fetched, so a bad name cannot empty another file here.
    if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        fail(QStringLiteral("the package file name \"%1\" does not end in .zip").arg(name));
    if (is_staged_package_name(name))
        fail(QStringLiteral("the package file name \"%1\" is kept for a staged update and is "
                            "never fetched")
                 .arg(name));
    const PackageKind kind = fetched_kind(options.variant);
    // Each channel refuses the other's packages before anything is written.
    if (!has_channel_name(name, kind))
        fail(QStringLiteral("the package file name \"%1\" is not the name of a %2 package")
                 .arg(name, package_kind_name(kind)));
    if (!options.version_code)
        fail(QStringLiteral("no version code is given for the package %1").arg(name));
    PackageExpectation expected;
    expected.file = name;
    expected.code = *options.version_code;
    expected.kind = kind;
    expected.installed_code = options.installed_code;
    if (expected.installed_code && expected.code <= *expected.installed_code)
        fail(QStringLiteral("the package %1 is version %2, not newer than the installed %3")
                 .arg(name)
                 .arg(expected.code)
                 .arg(*expected.installed_code));
    if (!settings.password_issue.isEmpty())
        fail(settings.password_issue);
    if (settings.host_ip.isEmpty())
        fail(QStringLiteral("no update server address is configured (hostIp)"));
    if (settings.ftp_user_name.isEmpty())
        fail(QStringLiteral("no FTP account is configured (ftpUserName)"));
    return expected;
}

// One fetch, step by step, from the connection to the unpacked package. A
// failed step leaves by fail(); a failed network step's kind is kept.
class Fetch {
public:
    Fetch(const Settings& settings, const QString& name, const FetchOptions& options)
        : settings_(settings), name_(name), options_(options),
          firmware_(options.variant == FetchVariant::firmware),
          local_path_(QDir::current().filePath(name)),
          download_path_(local_path_ + QLatin1String(".part")), ftp_(network_timeout_ms()) {
        started_.start();
        ftp_.redact(settings.ftp_password);
        ftp_.set_stop_request(options.stop_requested);
        ftp_.set_deadline(deadline_for(0, started_));
    }

    // The kind of the failure that ended the fetch.
    StepStatus failure_status() const { return failure_status_; }

    // Connects, logs in and changes to the package's directory.
    void open(const QString& directory) {
        require(ftp_.connect_to_host(settings_.host_ip, quint16(settings_.host_port)));
        require(ftp_.login(settings_.ftp_user_name, settings_.ftp_password));
        require(ftp_.change_directory(directory));
    }

    // Names the package to the caller, asks its size and creates the local
    // file, in each caller's order; a size too large ends the fetch here.
    void size_up() {
        if (firmware_) {
            if (options_.on_file_name)
                options_.on_file_name(name_);
            download_.total = package_size();
            create_download_file(download_, leftovers_, download_path_, local_path_);
            download_.total = package_size();
        } else {
            create_download_file(download_, leftovers_, download_path_, local_path_);
            download_.total = package_size();
            if (options_.on_file_name)
                options_.on_file_name(name_);
        }
        check_size(settings_, name_, download_.total);
        ftp_.set_deadline(deadline_for(download_.total, started_));
        check_stop(options_);
    }

    // Receives the package into its download file, hashing it on the way.
    void receive_package() {
        require(ftp_.set_binary_type());
        require(ftp_.retrieve(name_, [&](const char* data, int size) {
            return get_per(download_, data, size, options_);
        }));
        if (!download_.file.flush())
            fail(QStringLiteral("cannot write %1: %2")
                     .arg(download_path_, download_.file.errorString()));
        download_.file.close();
        // The hash covers the bytes received; the file on disk must be exactly those.
        if (QFileInfo(download_path_).size() != download_.received) {
            fail(QStringLiteral("%1 holds %2 bytes after receiving %3")
                     .arg(download_path_)
                     .arg(QFileInfo(download_path_).size())
                     .arg(download_.received));
        }
    }

    // Receives the package's signature; the updater's connection closes then.
    QByteArray receive_signature() {
        const QByteArray signature = retrieve_signature(ftp_, name_ + QLatin1String(".minisig"));
        if (!firmware_)
            ftp_.close();
        check_stop(options_);
        return signature;
    }

    // Checks the package against its signature and the expected claim, and
    // only then puts it under its own name, unpacks it and deletes it.
    void install(const MinisignKey& key, const PackageExpectation& expected,
                 const QByteArray& signature) {
        const StepResult checked =
            check_package(key, signature, download_path_, expected, download_.hasher.finish());
        if (!checked.ok())
            fail(QStringLiteral("the package %1 is not unpacked: %2").arg(name_, checked.message));
        check_stop(options_);
        // Unpacked from where it arrived, so that a kill leaves no package
        // under its own name; the next start removes the download.
        InstallRequest request;
        request.archive = download_path_;
        request.name = name_;
        request.max_unpacked_bytes = settings_.max_unpacked_mib * 1024 * 1024;
        if (options_.recorded_version) {
            const VersionFileContent recorded = rewritten_version_file(
                software_version_path(), VersionFileKind::software, *options_.recorded_version);
            if (!recorded.result.ok())
                fail(QStringLiteral("the package %1 is not unpacked, its version cannot be "
                                    "recorded: %2")
                         .arg(name_, recorded.result.message));
            request.files.append({software_version_path(), recorded.bytes});
        }
        require(install_package(QDir::currentPath(), request));
        if (firmware_)
            ftp_.close();
        if (!QFile::remove(download_path_))
            log_info(QStringLiteral("cannot delete the package %1 after installing it")
                         .arg(download_path_));
        leftovers_.release();
    }

private:
    void require(const StepResult& result) {
        if (result.ok())
            return;
        failure_status_ = result.status;
        fail(result.message);
    }

    // The package's size by SIZE.
    qint64 package_size() {
        const FtpSize size = ftp_.size(name_);
        require(size.result);
        return size.bytes;
    }

    const Settings& settings_;
    const QString name_;
    const FetchOptions& options_;
    const bool firmware_;
    const QString local_path_;
    const QString download_path_;
    StepStatus failure_status_ = StepStatus::local_error;
    QElapsedTimer started_;
    // Declared before the download, so that the file is closed before it is removed.
    Leftovers leftovers_;
    Download download_;
    FtpClient ftp_;
};

} // namespace

qint64 fetch_deadline_ms(qint64 package_bytes, int timeout_ms) {
    const qint64 floor_bytes_per_second = floor_window_bytes * 1000 / floor_window_ms;
    return qint64(fetch_exchanges) * timeout_ms +
           qMax<qint64>(package_bytes, 0) * 1000 / floor_bytes_per_second;
}

PackageKind fetched_kind(FetchVariant variant) {
    return variant == FetchVariant::firmware ? PackageKind::firmware : PackageKind::software;
}

int progress_percent(qint64 received, qint64 total) {
    if (total <= 0)
        return 100;
    const double percent = std::trunc(double(received) / double(total) * 100);
    return int(std::clamp(percent, 0.0, 100.0));
}

StepResult fetch_package(const QString& package_directory, const QString& package_file_name,
                         const FetchOptions& options) {
    return fetch_package(load_settings(), package_directory, package_file_name, options);
}

StepResult fetch_package(const Settings& settings, const QString& package_directory,
                         const QString& package_file_name, const FetchOptions& options) {
    StepStatus status = StepStatus::local_error;
    try {
        const PackageExpectation expected = checked_request(settings, package_file_name, options);
        const MinisignKey key = value_or_fail(configured_package_key(settings));
        Fetch fetch(settings, package_file_name, options);
        try {
            fetch.open(package_directory);
            fetch.size_up();
            fetch.receive_package();
            fetch.install(key, expected, fetch.receive_signature());
        } catch (const Failure&) {
            status = fetch.failure_status();
            throw;
        }
    } catch (const std::exception& failure) {
        const QString message =
            QStringLiteral("fetching %1 failed: %2")
                .arg(printable(package_file_name), QString::fromStdString(failure.what()));
        log_info(message);
        return StepResult::failure(status, message);
    }
    return StepResult::success();
}
