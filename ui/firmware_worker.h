#pragma once

#include "link/firmware_transfer.h"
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
    quint16 version_port = version_service_port;  // where xmlfile_info asks
    const std::atomic<bool>* link_lost = nullptr; // the receiver's stop request
    std::chrono::milliseconds ack_bound = FirmwareTransferOptions{}.ack_bound;
};

// The folder of a firmware package that holds the image, in the working directory.
QString image_folder();

// One firmware update on its own thread: fetch and unpack the package, send
// its image to the arm, remove the image folder, refresh the firmware version
// file, report completion (1000). A failure is logged, reported once through
// `update_failed_signal` in words for the operator, and ends the update.
class downloadThread : public QThread {
    Q_OBJECT
public:
    downloadThread(std::shared_ptr<SerialPort> port, QString package_file_name,
                   QString package_directory, QString version_code_text, WorkerSetup setup = {},
                   QObject* parent = nullptr);
    // Stops a run still going and waits until it has ended.
    ~downloadThread() override;

    // The serial transfer of the image in the image folder; false after a failure.
    bool run_armfile(const QString& image_file_name);
    // Rewrites the firmware version file from the version service's newest record.
    void xmlfile_info();
    // Asks a running update to end at its next step.
    void request_stop() { stop_flag = true; }

signals:
    void download_proess_signal(int value);
    void download_fliename_signal(const QString& name);
    void update_failed_signal(const QString& reason);

protected:
    void run() override;

private:
    void update();
    void report_failure(const QString& log_text, const QString& operator_text);

    std::shared_ptr<SerialPort> port;
    QString package_file_name;
    QString package_directory;
    QString version_code_text;
    WorkerSetup setup;
    std::atomic<bool> stop_flag{false};
};

} // namespace firmware
