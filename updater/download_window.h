#pragma once

#include "updater/updater_setup.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class downloadThread;

// The updater's only window: the progress of the package being fetched, its
// name and, at the end, the result with the button that starts the controller.
class download : public QDialog {
    Q_OBJECT
public:
    explicit download(const UpdaterSetup& setup = {}, QWidget* parent = nullptr);
    ~download() override;

    // The worker (started only when the version file could be read).
    downloadThread* worker() const { return thread; }

    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* label_2 = nullptr;
    QPushButton* pushButton = nullptr;

public slots:
    // Below 1000 sets the bar; 1000 shows the button, still "更新完成".
    void change_progressbar_value(int value);
    void change_filename(const QString& name);
    // Shows the code's text in `label` and the button as "更新失败".
    void change_button(int code);
    // The button: stop the worker, close, wait 1 s, start the controller.
    void done_over();
    // Escape is the close request too.
    void reject() override;

protected:
    // Stops the worker and closes; the controller is not started.
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();

    UpdaterSetup setup;
    downloadThread* thread = nullptr;
};
