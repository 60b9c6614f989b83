#include "writing_session.h"

#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "scripted_presenter.h"
#include "ui/couplet_dialog.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::minutes line_bound{10};

bool line_running(MainWindow& window) {
    const WriteWord* job = window.writing_job();
    return job && job->isRunning();
}

// Writes the chosen couplet's first `lines` lines.
bool write_lines(MainWindow& window, int lines, const QString& shots) {
    QTextStream out(stdout);
    const QString names[] = {QStringLiteral("upper"), QStringLiteral("lower")};
    for (int line = 0; line < lines; ++line) {
        QElapsedTimer clock;
        clock.start();
        window.pushButton_17->click();
        WaitStops stops;
        stops.deadline = QDeadlineTimer(line_bound);
        const bool ended =
            poll_until([&] { return !line_running(window); }, 20ms, stops) == WaitEnd::done;
        const bool written = ended && window.pushButton_17->text() == QStringLiteral("开始");
        out << QStringLiteral("%1 line: %2 s%3")
                   .arg(names[line])
                   .arg(clock.elapsed() / 1000.0, 0, 'f', 3)
                   .arg(written ? QString() : QStringLiteral(" (not finished)"))
            << Qt::endl;
        save_shot(&window, shots,
                  QStringLiteral("2%1-%2-line-written").arg(QChar('b' + line)).arg(names[line]));
        if (!written)
            return false;
    }
    // Between the lines the couplet is still a task: end it, so disconnecting is allowed.
    if (arm_state().task_flag)
        window.pushButton_19->click();
    return true;
}

} // namespace

bool write_couplet(MainWindow& window, int couplet, int lines, const QString& shots) {
    window.couplet_button(couplet - 1)->click();
    save_shot(&window, shots, QStringLiteral("2a-couplet-chosen"));
    return write_lines(window, lines, shots);
}

bool write_typed_couplet(MainWindow& window, const QString& upper, const QString& lower,
                         const QString& shots) {
    bool accepted = false;
    // The dialog runs modally: fill it in from inside its event loop.
    QTimer::singleShot(300ms, [&] {
        CoupletDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CoupletDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(upper);
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_2"))->setText(lower);
        save_shot(dialog, shots, QStringLiteral("2a-couplet-typed"));
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
        accepted = !dialog->isVisible();
        if (!accepted)
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton_3"))->click();
    });
    window.action_3->trigger();
    if (!accepted) {
        QTextStream(stdout) << "the typed couplet was refused" << Qt::endl;
        return false;
    }
    save_shot(&window, shots, QStringLiteral("2a-couplet-chosen"));
    return write_lines(window, 2, shots);
}
