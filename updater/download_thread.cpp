#include "updater/download_thread.h"

#include "base/guarded.h"
#include "base/logging.h"
#include "base/settings.h"
#include "updates/package_fetch.h"
#include "updates/version_file.h"
#include "updates/version_service.h"

namespace {

// A parser's refusal of a field or a text the run needs: the run ends, saying why.
template <typename T> RunResult refused(const Parsed<T>& parsed) {
    return RunResult::failed(UpdaterError::unknown_error, parsed.error());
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
        const RunResult ended = install();
        switch (ended.ending) {
        case RunResult::Ending::carried_on:
            emit download_proess_signal(1000);
            break;
        case RunResult::Ending::stopped:
            log_info(QStringLiteral("the update was stopped before it was complete"));
            break;
        case RunResult::Ending::failed:
            if (!ended.text.isEmpty())
                log_info(ended.text);
            emit error_code(int(ended.code));
            break;
        }
    } catch (const std::exception& failure) {
        // Anything unforeseen.
        log_info(QString::fromStdString(failure.what()));
        emit error_code(int(UpdaterError::unknown_error));
    }
}

RunResult downloadThread::stop_point() const {
    return stop_requested ? RunResult::stopped() : RunResult::carry_on();
}

RunResult downloadThread::install() {
    const LoadedVersionFile loaded =
        VersionFile::load(software_version_path(), VersionFileKind::software);
    if (!loaded.result.ok())
        return RunResult::failed(UpdaterError::unknown_error, loaded.result.message);
    const Parsed<qint64> installed_code = loaded.file.version_code();
    if (!installed_code)
        return refused(installed_code);
    qint64 installed = *installed_code;
    const Parsed<QString> version_bit = loaded.file.text(QStringLiteral("version_bit"));
    if (!version_bit)
        return refused(version_bit);
    const Parsed<QString> release_status = loaded.file.text(QStringLiteral("release_status"));
    if (!release_status)
        return refused(release_status);
    const std::optional<QString> keyword = software_keyword(*version_bit, *release_status);

    const Settings settings = load_settings();
    if (const RunResult stop = stop_point(); !stop.ok())
        return stop;
    // The connection closes when the run ends, however it ends.
    VersionServiceConnection connection;
    const StepResult opened = connection.open(settings.host_ip, setup.version_service_port);
    if (!opened.ok()) {
        return RunResult::failed(
            error_for_service_failure(opened.status),
            QStringLiteral("%1 (%2)").arg(opened.message, step_status_name(opened.status)));
    }
    const AskedRecord newest = ask(connection, keyword.value_or(QString()), keyword.has_value());
    if (!newest.result.ok())
        return newest.result;
    const Parsed<qint64> newest_code = newest.record.version_code();
    if (!newest_code)
        return refused(newest_code);
    if (const RunResult whole = check_record(newest.record); !whole.ok())
        return whole;
    const qint64 gap = *newest_code - installed;
    if (gap <= 0) {
        return RunResult::failed(
            UpdaterError::no_update,
            QStringLiteral("no update: the newest version is %1, installed is %2")
                .arg(*newest_code)
                .arg(installed));
    }
    // The controller hands over only this many versions; a service claiming
    // more would have the same package installed again and again.
    if (gap > max_update_gap) {
        return RunResult::failed(
            UpdaterError::unknown_error,
            QStringLiteral("the newest version %1 is more than %2 versions ahead of the "
                           "installed %3; install it from the official website")
                .arg(*newest_code)
                .arg(max_update_gap)
                .arg(installed));
    }

    // The versions between, oldest first; the newest one comes last.
    for (int back = int(gap) - 1; back >= 1; --back) {
        if (const RunResult stop = stop_point(); !stop.ok())
            return stop;
        const AskedRecord asked = ask(connection, chain_keyword(back), true);
        if (!asked.result.ok())
            return asked.result;
        const Parsed<qint64> record_code = asked.record.version_code();
        if (!record_code)
            return refused(record_code);
        // Recording a version that is not the one asked for would misstate
        // what is installed, so a wrong answer ends the run.
        if (*record_code != *newest_code - back) {
            return RunResult::failed(
                UpdaterError::unknown_error,
                QStringLiteral("the version service answered version %1 for the version %2 "
                               "below %3")
                    .arg(*record_code)
                    .arg(back)
                    .arg(*newest_code));
        }
        if (const RunResult whole = check_record(asked.record); !whole.ok())
            return whole;
        if (const RunResult stop = stop_point(); !stop.ok())
            return stop;
        if (const RunResult fetched = down_zip(asked.record, installed); !fetched.ok())
            return fetched;
        installed = *record_code;
    }
    if (const RunResult stop = stop_point(); !stop.ok())
        return stop;
    return down_zip(newest.record, installed);
}

downloadThread::AskedRecord downloadThread::ask(VersionServiceConnection& connection,
                                                const QString& keyword, bool sent) {
    const VersionReply reply =
        connection.request(sent ? std::optional<QString>(keyword) : std::nullopt);
    if (!reply.result.ok()) {
        const UpdaterError code = reply.result.status == StepStatus::bad_reply
                                      ? UpdaterError::unknown_error
                                      : error_for_service_failure(reply.result.status);
        return {RunResult::failed(
                    code, QStringLiteral("%1 (%2)").arg(reply.result.message,
                                                        step_status_name(reply.result.status))),
                {}};
    }
    return {RunResult::carry_on(), reply.record};
}

RunResult downloadThread::down_zip(const VersionRecord& record, qint64 installed) {
    const Parsed<QString> package_directory = record.package_directory();
    if (!package_directory)
        return refused(package_directory);
    const Parsed<QString> package_file_name = record.package_file_name();
    if (!package_file_name)
        return refused(package_file_name);
    const Parsed<qint64> version_code = record.version_code();
    if (!version_code)
        return refused(version_code);
    FetchOptions options;
    options.variant = FetchVariant::updater;
    options.version_code = *version_code;
    options.installed_code = installed;
    // The version file changes with the package's files, in one transaction.
    options.recorded_version = record;
    options.on_file_name = [this](const QString& name) { emit download_fliename_signal(name); };
    options.on_progress = [this](int percent) { emit download_proess_signal(percent); };
    options.stop_requested = [this] { return stop_requested.load(); };
    const StepResult result = fetch_package(*package_directory, *package_file_name, options);
    if (result.ok())
        return RunResult::carry_on();
    if (const RunResult stop = stop_point(); !stop.ok())
        return stop;
    // The fetch logged its own failure.
    return RunResult::failed(UpdaterError::connection_timed_out, QString());
}

RunResult downloadThread::check_record(const VersionRecord& record) const {
    const Checked whole = check_installable_record(record);
    if (!whole)
        return refused(whole);
    // Whether the version file can take it, before anything is fetched.
    const VersionFileContent recorded =
        rewritten_version_file(software_version_path(), VersionFileKind::software, record);
    if (!recorded.result.ok()) {
        return RunResult::failed(
            UpdaterError::unknown_error,
            QStringLiteral("version %1 cannot be recorded, so it is not fetched: %2")
                .arg(bounded_quote(record.version_code_text().value_or(QString())),
                     recorded.result.message));
    }
    return RunResult::carry_on();
}
