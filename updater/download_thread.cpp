#include "updater/download_thread.h"

#include "base/guarded.h"
#include "base/logging.h"
#include "base/settings.h"
#include "updates/package_fetch.h"
#include "updates/version_file.h"
#include "updates/version_service.h"

namespace {

// Ends the run with an error code; `text` is the one log line it leaves.
struct RunFailure {
    UpdaterError code;
    QString text;
};

// Ends the run without a code: the operator closed the window.
struct RunStopped {};

[[noreturn]] void end_run(UpdaterError code, const QString& text) {
    throw RunFailure{code, text};
}

// The value the run needs: a record's field, or a text of the version file;
// without it the run ends, saying why.
template <typename T> T required(const Parsed<T>& parsed) {
    if (!parsed)
        end_run(UpdaterError::unknown_error, parsed.error());
    return *parsed;
}

} // namespace

downloadThread::downloadThread(const UpdaterSetup& setup, QObject* parent)
    : QThread(parent), setup(setup) {}

downloadThread::~downloadThread() {
    stop_and_wait();
}

void downloadThread::stop_and_wait() {
    request_stop();
    wait();
}

void downloadThread::run() {
    try {
        install();
    } catch (const RunFailure& failure) {
        log_info(failure.text);
        emit error_code(int(failure.code));
    } catch (const RunStopped&) {
        log_info(QStringLiteral("the update was stopped before it was complete"));
    } catch (const std::exception& failure) {
        // Anything unforeseen.
        log_info(QString::fromStdString(failure.what()));
        emit error_code(int(UpdaterError::unknown_error));
    }
}

void downloadThread::check_stop() const {
    if (stop_requested)
        throw RunStopped{};
}

void downloadThread::install() {
    const LoadedVersionFile loaded =
        VersionFile::load(software_version_path(), VersionFileKind::software);
    if (!loaded.result.ok())
        end_run(UpdaterError::unknown_error, loaded.result.message);
    qint64 installed = required(loaded.file.version_code());
    const QString version_bit = required(loaded.file.text(QStringLiteral("version_bit")));
    const QString release_status = required(loaded.file.text(QStringLiteral("release_status")));
    const std::optional<QString> keyword = software_keyword(version_bit, release_status);

    const Settings settings = load_settings();
    check_stop();
    // The connection closes when the run ends, however it ends.
    VersionServiceConnection connection;
    const StepResult opened = connection.open(settings.host_ip, setup.version_service_port);
    if (!opened.ok()) {
        end_run(error_for_service_failure(opened.status),
                QStringLiteral("%1 (%2)").arg(opened.message, step_status_name(opened.status)));
    }
    const VersionRecord newest = ask(connection, keyword.value_or(QString()), keyword.has_value());
    const qint64 newest_code = required(newest.version_code());
    check_record(newest);
    const qint64 gap = newest_code - installed;
    if (gap <= 0) {
        end_run(UpdaterError::no_update,
                QStringLiteral("no update: the newest version is %1, installed is %2")
                    .arg(newest_code)
                    .arg(installed));
    }
    // The controller hands over only this many versions; a service claiming
    // more would have the same package installed again and again.
    if (gap > max_update_gap) {
        end_run(UpdaterError::unknown_error,
                QStringLiteral("the newest version %1 is more than %2 versions ahead of the "
                               "installed %3; install it from the official website")
                    .arg(newest_code)
                    .arg(max_update_gap)
                    .arg(installed));
    }

    // The versions between, oldest first; the newest one comes last.
    for (int back = int(gap) - 1; back >= 1; --back) {
        check_stop();
        const VersionRecord record = ask(connection, chain_keyword(back), true);
        const qint64 record_code = required(record.version_code());
        // Recording a version that is not the one asked for would misstate
        // what is installed, so a wrong answer ends the run.
        if (record_code != newest_code - back) {
            end_run(UpdaterError::unknown_error,
                    QStringLiteral("the version service answered version %1 for the version %2 "
                                   "below %3")
                        .arg(record_code)
                        .arg(back)
                        .arg(newest_code));
        }
        check_record(record);
        check_stop();
        if (!down_zip(record, installed))
            return;
        installed = record_code;
    }
    check_stop();
    if (!down_zip(newest, installed))
        return;
    emit download_proess_signal(1000);
}

VersionRecord downloadThread::ask(VersionServiceConnection& connection, const QString& keyword,
                                  bool sent) {
    const VersionReply reply =
        connection.request(sent ? std::optional<QString>(keyword) : std::nullopt);
    if (!reply.result.ok()) {
        const UpdaterError code = reply.result.status == StepStatus::bad_reply
                                      ? UpdaterError::unknown_error
                                      : error_for_service_failure(reply.result.status);
        end_run(code, QStringLiteral("%1 (%2)").arg(reply.result.message,
                                                    step_status_name(reply.result.status)));
    }
    return reply.record;
}

int downloadThread::down_zip(const VersionRecord& record, qint64 installed) {
    const QString package_directory = required(record.package_directory());
    const QString package_file_name = required(record.package_file_name());
    FetchOptions options;
    options.variant = FetchVariant::updater;
    options.version_code = required(record.version_code());
    options.installed_code = installed;
    // The version file changes with the package's files, in one transaction.
    options.recorded_version = record;
    options.on_file_name = [this](const QString& name) { emit download_fliename_signal(name); };
    options.on_progress = [this](int percent) { emit download_proess_signal(percent); };
    options.stop_requested = [this] { return stop_requested.load(); };
    // The fetch logs its own failure.
    const StepResult result = fetch_package(package_directory, package_file_name, options);
    if (result.ok())
        return 1;
    check_stop();
    emit error_code(int(UpdaterError::connection_timed_out));
    return 0;
}

void downloadThread::check_record(const VersionRecord& record) const {
    const Checked whole = check_installable_record(record);
    if (!whole)
        end_run(UpdaterError::unknown_error, whole.error());
    // Whether the version file can take it, before anything is fetched.
    const VersionFileContent recorded =
        rewritten_version_file(software_version_path(), VersionFileKind::software, record);
    if (!recorded.result.ok()) {
        end_run(UpdaterError::unknown_error,
                QStringLiteral("version %1 cannot be recorded, so it is not fetched: %2")
                    .arg(bounded_quote(record.version_code_text().value_or(QString())),
                         recorded.result.message));
    }
}
