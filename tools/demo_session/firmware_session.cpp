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
#include <QEvent>
#include <QLabel>
#include <QPointer>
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
        qApp->installEventFilter(this);
        connect(&timer, &QTimer::timeout, this, [this] { look_for_the_end(); });
        timer.start(20);
    }
    bool completed = false;

protected:
    // Catches the dialog as it appears, before its first progress value.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* shown = qobject_cast<firmware::download*>(object);
        if (shown && event->type() == QEvent::Show && !dialog) {
            dialog = shown;
            connect(dialog->progressBar, &QProgressBar::valueChanged, this,
                    [this](int value) { follow(value); });
        }
        return false;
    }

private:
    void follow(int value) {
        if (!downloading && value > 0) {
            downloading = true;
            say(QStringLiteral("downloading %1: %2 %").arg(dialog->label_2->text()).arg(value));
            save_shot(dialog, shots, QStringLiteral("firmware-1-downloading"));
        } else if (downloading && value == 0) {
            sending = true;
        } else if (sending && !transfer_pictured && value >= 30 && value < 100) {
            transfer_pictured = true;
            say(QStringLiteral("sending the image to the arm: %1 %").arg(value));
            save_shot(dialog, shots, QStringLiteral("firmware-2-transferring"));
            QTimer::singleShot(0, dialog, [this] { try_to_close(); });
        }
    }

    void try_to_close() {
        say(QStringLiteral("trying to close the dialog while the update runs"));
        dialog->close();
        say(dialog->isVisible() ? QStringLiteral("the dialog stayed open")
                                : QStringLiteral("the dialog closed"));
    }

    void look_for_the_end() {
        if (!dialog || !(dialog->down_flag || dialog->worker_done()))
            return;
        timer.stop();
        completed = dialog->down_flag;
        say(QStringLiteral("%1: %2").arg(dialog->label->text(), dialog->label_2->text()));
        save_shot(dialog, shots,
                  completed ? QStringLiteral("firmware-3-complete")
                            : QStringLiteral("firmware-3-failed"));
        QTimer::singleShot(300, dialog, [d = dialog] { d->pushButton->click(); });
    }

    MainWindow& window;
    QString shots;
    QTimer timer;
    QPointer<firmware::download> dialog;
    bool downloading = false;
    bool sending = false;
    bool transfer_pictured = false;
};

} // namespace

int firmware_session(QApplication& app, const QString& port, const QString& shots) {
    MainWindow window;
    window.software_update.version_service_port = version_service_port_from_environment();
    window.show();
    // The port listing runs 1.5 s after start.
    WaitStops listing;
    listing.deadline = WaitDeadline(5000ms);
    poll_until([&] { return window.form().comboBox->findText(port) >= 0; }, 50ms, listing);
    const int index = window.form().comboBox->findText(port);
    if (index < 0) {
        say(QStringLiteral("port %1 is not in the port box").arg(port));
        return 1;
    }
    window.form().comboBox->setCurrentIndex(index);
    window.form().pushButton_16->click();
    // Connected once the arm has answered the ping and reported its firmware code.
    WaitStops connecting;
    connecting.deadline = WaitDeadline(5000ms);
    poll_until([] { return arm_state().ping_flag && arm_state().vcode != ArmState::no_vcode; },
               50ms, connecting);
    if (!arm_state().ping_flag || window.receiver()->stop_request()) {
        say(QStringLiteral("not connected to the arm"));
        return 1;
    }
    say(QStringLiteral("connected; the arm reports firmware code %1")
            .arg(arm_state().vcode.load()));

    DialogWatch watch(window, shots);
    say(QStringLiteral("固件更新 chosen from the menu"));
    QTimer::singleShot(0, &window, [&] {
        window.form().action_2->trigger();
        app.quit();
    });
    app.exec();
    const Parsed<qint64> code =
        VersionFile::load(firmware_version_path(), VersionFileKind::firmware).file.version_code();
    say(code ? QStringLiteral("firmware version file now holds code %1").arg(*code)
             : QStringLiteral("the firmware version file cannot be read: %1").arg(code.error()));
    window.form().pushButton_16->click();
    pause_for(300ms);
    window.close();
    return watch.completed ? 0 : 1;
}
