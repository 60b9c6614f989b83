#pragma once

#include "updates/version_service.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QAction;

// Where the controller's software checks find their peers. The defaults are
// the installation's: the version service's fixed port and the updater in
// the controller's own directory.
struct SoftwareUpdateSetup {
    quint16 version_service_port = ::version_service_port;
    QString program_directory; // empty: the directory of the running program
};

// The window's software updates: the start-up check with the staged package,
// the menu's manual check and the hand-over to the updater.
class UpdatePart : public QObject {
    Q_OBJECT
public:
    // `software_update_action` is the menu's "软件更新"; the start-up check runs
    // a second after construction.
    UpdatePart(QAction* software_update_action, const SoftwareUpdateSetup& setup,
               QObject* parent = nullptr);

    // The timer of the start-up software check.
    QTimer& startup_check_timer() { return timer; }
    // The comparison behind check_soft: 1 when a message said all there is,
    // 2 when the updater is to install the newer versions; none otherwise.
    std::optional<int> version_info();

public slots:
    void check_update();
    void check_soft();

private:
    const SoftwareUpdateSetup& setup;
    QTimer timer;
};
