#pragma once

#include "ui/firmware_worker.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class SerialPort;

namespace firmware {

// The firmware update dialog: starts its worker at once and shows the
// package's name and progress, then the end of the update. It cannot be
// closed while the worker runs; after completion or a failure it can. While
// the package downloads, its cancel button ends the update; once the image
// goes to the arm, the button is gone.
class download : public QDialog {
    Q_OBJECT
public:
    download(std::shared_ptr<SerialPort> port, const UpdateOrder& order,
             const WorkerSetup& setup = {}, QWidget* parent = nullptr);
    // Waits for a worker that is still running (it is asked to stop first).
    ~download() override;

    downloadThread* worker() const { return thread; }
    // Whether the worker has ended, by completion or by failure.
    bool worker_done() const { return worker_ended; }

    bool down_flag = false; // the worker reported completion

    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* label_2 = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* cancelButton = nullptr; // "取消", during the download only

public slots:
    void change_progressbar_value(int value);
    void change_filename(const QString& name);
    void done_over();
    // Escape and every other dismissal go through here.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void show_failure(const QString& reason);
    void on_worker_ended();
    void cancel_download();

private:
    void initUI();
    // Tells the operator and returns true while the worker runs.
    bool refuse_while_running();

    downloadThread* thread = nullptr;
    bool worker_ended = false;
    bool failed = false;
};

} // namespace firmware
