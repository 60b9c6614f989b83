#include "firmware_session.h"

#include "apps/version_service_port.h"
#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "scripted_presenter.h"
#include "ui/firmware_dialog.h"
#include "ui/main_window.h"
#include "updates/version_file.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

void say(const QString& text) {
    QTextStream(stdout) << "controller: " << text << Qt::endl;
}

// Follows the dialog while it runs: one picture per state, one refused close.
class DialogWatch : public QObject {
public:
    DialogWatch(MainWindow& window, const QString& shots) : window(window), shots(shots) {
        connect(&timer, &QTimer::timeout, this, [this] { look(); });
        timer.start(20);
    }
    bool completed = false;

private:
    void look() {
        auto* dialog = window.findChild<firmware::download*>();
        if (!dialog || !dialog->isVisible())
            return;
        const int value = dialog->progressBar->value();
        if (!downloading && !dialog->label_2->text().isEmpty()) {
            downloading = true;
            say(QStringLiteral("downloading %1").arg(dialog->label_2->text()));
            save_shot(dialog, shots, QStringLiteral("firmware-1-downloading"));
        }
        if (!transferring && value >= 30 && value < 100) {
            transferring = true;
            say(QStringLiteral("sending the image to the arm: %1 %").arg(value));
            save_shot(dialog, shots, QStringLiteral("firmware-2-transferring"));
            say(QStringLiteral("trying to close the dialog while the update runs"));
            dialog->close();
            say(dialog->isVisible() ? QStringLiteral("the dialog stayed open")
                                    : QStringLiteral("the dialog closed"));
        }
        if (dialog->down_flag || dialog->worker_done()) {
            timer.stop();
            completed = dialog->down_flag;
            say(QStringLiteral("%1: %2").arg(dialog->label->text(), dialog->label_2->text()));
            save_shot(dialog, shots,
                      completed ? QStringLiteral("firmware-3-complete")
                                : QStringLiteral("firmware-3-failed"));
            QTimer::singleShot(300, dialog, [dialog] { dialog->pushButton->click(); });
        }
    }

    MainWindow& window;
    QString shots;
    QTimer timer;
    bool downloading = false;
    bool transferring = false;
};

} // namespace

int firmware_session(QApplication& app, const QString& port, const QString& shots) {
    MainWindow window;
    window.software_update.version_service_port = version_service_port_from_environment();
    window.show();
    pause_for(2000ms); // the port listing runs 1.5 s after start
    const int index = window.comboBox->findText(port);
    if (index < 0) {
        say(QStringLiteral("port %1 is not in the port box").arg(port));
        return 1;
    }
    window.comboBox->setCurrentIndex(index);
    window.pushButton_16->click();
    pause_for(1500ms);
    if (!arm_state().ping_flag || window.receiver()->stop_request()) {
        say(QStringLiteral("not connected to the arm"));
        return 1;
    }
    say(QStringLiteral("connected; the arm reports firmware code %1")
            .arg(arm_state().vcode.load()));

    DialogWatch watch(window, shots);
    say(QStringLiteral("固件更新 chosen from the menu"));
    QTimer::singleShot(0, &window, [&] {
        window.action_2->trigger();
        app.quit();
    });
    app.exec();
    const qint64 code =
        VersionFile::load(firmware_version_path(), VersionFileKind::firmware).version_code();
    say(QStringLiteral("firmware version file now holds code %1").arg(code));
    window.pushButton_16->click();
    pause_for(300ms);
    window.close();
    return watch.completed ? 0 : 1;
}
