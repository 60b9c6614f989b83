#pragma once

#include <QObject>

#include <atomic>

class JobState;
class QAction;
class QWidget;
struct SoftwareUpdateSetup;

// The firmware update of the menu: the checks before the update, the version
// comparison and the modal update dialog over `dialog_parent`.
class FirmwarePart : public QObject {
    Q_OBJECT
public:
    // `firmware_update_action` is the menu's "固件更新"; the worker reads
    // `link_lost` as its stop.
    FirmwarePart(QAction* firmware_update_action, const SoftwareUpdateSetup& setup,
                 const JobState& job, const std::atomic<bool>& link_lost, QWidget* dialog_parent);

public slots:
    void check_firmware();

private:
    const SoftwareUpdateSetup& setup;
    const JobState& job;
    const std::atomic<bool>& link_lost;
    QWidget* dialog_parent;
};
