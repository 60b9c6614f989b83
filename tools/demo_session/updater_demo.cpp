// updater_demo [--screenshots DIR] [--programs DIR] [--click]
//
// Runs the updater's real window and worker in the working directory, as the
// program `update` does, and saves a picture of the window while each
// package is half fetched and once the run has ended (installed, failed or
// idle). With --click it then presses the window's button, which starts the
// controller from --programs; otherwise it closes the window.
#include "apps/version_service_port.h"
#include "screenshot.h"
#include "updater/download_thread.h"
#include "updater/download_window.h"
#include "updater/updater_setup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTextStream>
#include <QTimer>

namespace {

void say(const QString& text) {
    QTextStream(stdout) << "updater: " << text << Qt::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    prepare_updater();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"screenshots", "Folder for screenshots.", "dir"},
                       {"programs", "Folder of the controller to start.", "dir"},
                       {"click", "Press the button at the end."}});
    parser.addHelpOption();
    parser.process(app);
    const QString shots = parser.value("screenshots");

    UpdaterSetup setup;
    setup.version_service_port = version_service_port_from_environment();
    setup.program_directory = parser.value("programs");
    download window(setup);
    downloadThread* worker = window.worker();

    QString current;
    QSet<QString> pictured;
    QObject::connect(
        worker, &downloadThread::download_fliename_signal, &window,
        [&](const QString& name) {
            current = name;
            say(QStringLiteral("fetching %1").arg(name));
        },
        Qt::QueuedConnection);
    QObject::connect(
        worker, &downloadThread::download_proess_signal, &window,
        [&](int value) {
            if (value >= 50 && value <= 100 && !pictured.contains(current)) {
                pictured.insert(current);
                save_shot(&window, shots, QStringLiteral("updater-installing-") + current);
            }
        },
        Qt::QueuedConnection);
    const auto finish = [&] {
        const QString state = !window.pushButton->isVisible() ? QStringLiteral("idle")
                              : window.pushButton->text() == QStringLiteral("更新完成")
                                  ? QStringLiteral("installed")
                                  : QStringLiteral("failed");
        say(QStringLiteral("%1: \"%2\", button \"%3\"")
                .arg(state, window.label->text(),
                     window.pushButton->isVisible() ? window.pushButton->text() : QString()));
        save_shot(&window, shots, QStringLiteral("updater-") + state);
        if (parser.isSet("click") && window.pushButton->isVisible()) {
            say(QStringLiteral("pressing \"%1\"").arg(window.pushButton->text()));
            window.pushButton->click();
        } else {
            window.close();
        }
    };
    QObject::connect(worker, &QThread::finished, &window, finish, Qt::QueuedConnection);
    // Without a readable version file the worker never starts.
    if (!worker->isRunning() && !worker->isFinished())
        QTimer::singleShot(1500, &window, finish);

    window.show();
    return app.exec();
}
