#pragma once

#include "link/firmware_transfer.h"
#include "updates/version_record.h"
#include "updates/version_service.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

class SerialPort;

namespace firmware {

// What the worker needs besides the update order.
struct WorkerSetup {
    const std::atomic<bool>* link_lost = nullptr; // the receiver's stop request
    std::chrono::milliseconds ack_bound = FirmwareTransferOptions{}.ack_bound;
};

// The folder of a firmware package that holds the image, in the working directory.
QString image_folder();

// The update order handed from the check to the dialog and its worker: the
// newest firmware record (the package file name, its directory and the
// version code text are its fields 1, 4 and 0) and the code the arm has now.
struct UpdateOrder {
    VersionRecord record;
    qint64 current_code = 0;

    QString package_file_name() const { return record.fields().value(1); }
    QString package_directory() const { return record.fields().value(4); }
    QString version_code_text() const { return record.fields().value(0); }
};

// One firmware update on its own thread: fetch and unpack the package (signed
// as firmware of the order's code, newer than the arm's), send its image to
// the arm, remove the image folder, record the order's record in the firmware
// version file, report completion (1000). A failure is logged, reported once
// through `update_failed_signal` in words for the operator, and ends the
// update. The download can be cancelled; the transfer to the arm cannot.
// The name is the one fixed for it, lower case as it is; the updater's worker
// (updater/download_thread.h) shares it, and no program links both.
class downloadThread : public QThread {
    Q_OBJECT
public:
    downloadThread(std::shared_ptr<SerialPort> port, UpdateOrder order, WorkerSetup setup = {},
                   QObject* parent = nullptr);
    // Stops a run still going and waits until it has ended.
    ~downloadThread() override;

    // The serial transfer of the image in the image folder; false after a failure.
    bool run_armfile(const QString& image_file_name);
    // Rewrites the firmware version file from the record whose image was sent.
    void xmlfile_info();
    // Asks a running update to end at its next step.
    void request_stop() { stop_flag = true; }
    // Ends the update while its package downloads; false (and nothing
    // changes) once the transfer to the arm has begun. Safe from any thread.
    bool cancel_download();

signals:
    void download_proess_signal(int value);
    void download_fliename_signal(const QString& name);
    void update_failed_signal(const QString& reason);
    // The download is over and the image goes to the arm: no more cancelling.
    void transfer_started_signal();

protected:
    void run() override;

private:
    void update();
    void report_failure(const QString& log_text, const QString& operator_text);

    enum Phase { downloading, cancelled, transferring };

    // Whether the download was cancelled; otherwise the transfer may begin.
    bool begin_transfer();

    std::shared_ptr<SerialPort> port;
    UpdateOrder order;
    QString package_file_name;
    QString version_code_text;
    WorkerSetup setup;
    std::atomic<bool> stop_flag{false};
    std::atomic<int> phase{downloading};
};

} // namespace firmware
