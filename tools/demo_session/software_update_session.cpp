#include "software_update_session.h"

#include "apps/version_service_port.h"
#include "base/polling_wait.h"
#include "scripted_presenter.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QTextStream>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
void say(const QString& text) {
    QTextStream(stdout) << "controller: " << text << Qt::endl;
}
} // namespace

int software_update_session(QApplication& app, const QString& shots, const QString& programs) {
    MainWindow window;
    window.software_update.version_service_port = version_service_port_from_environment();
    window.software_update.program_directory = programs;
    say(QStringLiteral("started as \"%1\"").arg(window.windowTitle()));
    window.show();
    pause_for(1700ms); // the start-up check runs at 1 s, the port listing at 1.5 s
    save_shot(&window, shots, QStringLiteral("controller"));

    say(QStringLiteral("软件更新 chosen from the menu"));
    // A hand-over quits the event loop during the action; otherwise the
    // loop runs on to the next event, which ends it here.
    bool handed_over = true;
    QTimer::singleShot(0, &window, [&] {
        window.form().action->trigger();
        QTimer::singleShot(0, &window, [&] {
            handed_over = false;
            app.quit();
        });
    });
    app.exec();
    say(handed_over ? QStringLiteral("started the updater and quit")
                    : QStringLiteral("nothing to hand over to the updater"));
    return 0;
}
