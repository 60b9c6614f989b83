#include "writing_session.h"

#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "scripted_presenter.h"
#include "ui/main_window.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTextStream>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::minutes line_bound{10};

bool line_running(MainWindow& window) {
    const WriteWord* job = window.writing_job();
    return job && job->isRunning();
}

} // namespace

bool write_couplet(MainWindow& window, int couplet, int lines, const QString& shots) {
    QTextStream out(stdout);
    window.couplet_button(couplet - 1)->click();
    save_shot(&window, shots, QStringLiteral("2a-couplet-chosen"));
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
