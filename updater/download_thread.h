#pragma once

#include "updater/error_codes.h"
#include "updater/run_result.h"
#include "updater/updater_setup.h"
#include "updates/version_record.h"

#include <QThread>

#include <atomic>

class VersionServiceConnection;

// The updater's worker: installs every missing software version, oldest
// first, on one connection to the version service, and records each one in
// the software version file. It reports only through its three signals.
// The name is the one fixed for it, lower case as it is; the controller's
// firmware worker (ui/firmware_worker.h) shares it, and no program links both.
class downloadThread : public QThread {
    Q_OBJECT
public:
    explicit downloadThread(const UpdaterSetup& setup = {}, QObject* parent = nullptr);
    ~downloadThread() override;

    // Asks the run to end at its next step: between blocks of a transfer,
    // before the next request or fetch. Safe from any thread.
    void request_stop() { stop_requested = true; }
    // Asks the run to stop and waits until it has ended.
    void stop_and_wait();

signals:
    // 0..100 for the package being fetched; 1000 once every version is installed.
    void download_proess_signal(int value);
    // The name of the package being fetched.
    void download_fliename_signal(const QString& name);
    // Why the run ended early (1 to 5, see UpdaterError).
    void error_code(int code);

protected:
    void run() override;

private:
    // A version service's answer: the record, or how the run ends.
    struct AskedRecord {
        RunResult result;
        VersionRecord record;
    };

    // Installs every missing version; carries on only when all are installed.
    RunResult install();
    // Sends one request and checks its reply; a failure ends the run with its code.
    AskedRecord ask(VersionServiceConnection& connection, const QString& keyword, bool sent);
    // Fetches, checks and installs the package of `record` (whose signature
    // must claim its code, as software newer than `installed`), recording the
    // version in the software version file in the same transaction. A failed
    // fetch (which logs its own failure) ends the run with code 1, or as
    // stopped when a stop was asked for.
    RunResult down_zip(const VersionRecord& record, qint64 installed);
    // Ends the run (code 4) before anything is fetched when the record is not
    // whole (check_installable_record) or the version file cannot take it.
    RunResult check_record(const VersionRecord& record) const;
    // Ends the run quietly when a stop was asked for.
    RunResult stop_point() const;

    UpdaterSetup setup;
    std::atomic<bool> stop_requested{false};
};
