#include "writing_session.h"

#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "scripted_presenter.h"
#include "ui/couplet_dialog.h"
#include "ui/main_window.h"
#include "ui/set_preview.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

#include <optional>
#include <signal.h>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::minutes line_bound{10};

bool line_running(MainWindow& window) {
    const WriteWord* job = window.job().writing_job();
    return job && job->isRunning();
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The estimate of the time left as each character begins, against the time
// the line then really took to its end.
struct EstimateLog {
    struct Entry {
        int character;
        double at;   // seconds since the press
        double left; // estimated
    };
    std::vector<Entry> entries;
    int seen = -1;

    void watch(const WritingView& view, double at) {
        if (!view.running() || view.current_character() == seen)
            return;
        seen = view.current_character();
        if (const std::optional<double> left = view.remaining_seconds())
            entries.push_back({seen, at, *left});
    }
};

// Writes the chosen couplet's first `lines` lines.
bool write_lines(MainWindow& window, int lines, const QString& shots) {
    QTextStream out(stdout);
    const QString names[] = {QStringLiteral("upper"), QStringLiteral("lower")};
    const WritingView& view = *window.preview().writing_view_widget();
    for (int line = 0; line < lines; ++line) {
        QElapsedTimer clock;
        clock.start();
        const double cpu_before = cpu_seconds();
        window.form().pushButton_17->click();
        EstimateLog estimates;
        bool shot_taken = false;
        WaitStops stops;
        stops.deadline = WaitDeadline(line_bound);
        const bool ended =
            poll_until(
                [&] {
                    estimates.watch(view, clock.elapsed() / 1000.0);
                    // The window mid-line: the fourth character half written.
                    if (!shot_taken && view.current_character() == 3 &&
                        view.current_step() == WriteStep::writing && view.confirmed_paths() >= 2) {
                        shot_taken = true;
                        save_shot(&window, shots,
                                  QStringLiteral("2%1-%2-line-writing")
                                      .arg(QChar('b' + 2 * line))
                                      .arg(names[line]));
                    }
                    return !line_running(window);
                },
                20ms, stops) == WaitEnd::done;
        const double took = clock.elapsed() / 1000.0;
        const double cpu = cpu_seconds() - cpu_before;
        const bool written = ended && window.form().pushButton_17->text() == QStringLiteral("开始");
        out << QStringLiteral("%1 line: %2 s%3")
                   .arg(names[line])
                   .arg(took, 0, 'f', 3)
                   .arg(written ? QString() : QStringLiteral(" (not finished)"))
            << Qt::endl;
        out << QStringLiteral("writing-cpu: %1 % of one core").arg(100.0 * cpu / took, 0, 'f', 2)
            << Qt::endl;
        for (const EstimateLog::Entry& e : estimates.entries) {
            const double real = took - e.at;
            out << QStringLiteral("time left as character %1 begins: estimated %2 s, real %3 s, "
                                  "error %4 %")
                       .arg(e.character + 1)
                       .arg(e.left, 0, 'f', 2)
                       .arg(real, 0, 'f', 2)
                       .arg(100.0 * (e.left - real) / real, 0, 'f', 1)
                << Qt::endl;
        }
        save_shot(
            &window, shots,
            QStringLiteral("2%1-%2-line-written").arg(QChar('c' + 2 * line)).arg(names[line]));
        if (!written)
            return false;
    }
    // Between the lines the couplet is still a task: end it, so disconnecting is allowed.
    if (window.job_state().task_in_progress())
        window.form().pushButton_19->click();
    return true;
}

} // namespace

bool write_couplet(MainWindow& window, int couplet, int lines, const QString& shots) {
    window.form().couplet_button(couplet - 1)->click();
    save_shot(&window, shots, QStringLiteral("2a-couplet-chosen"));
    return write_lines(window, lines, shots);
}

bool write_typed_couplet(MainWindow& window, const QString& upper, const QString& lower,
                         const QString& shots, const TypedSet& set) {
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
        if (auto* scroll = dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_3"))) {
            scroll->setText(set.scroll);
            dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_4"))->setText(set.recipient);
            dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_5"))->setText(set.name);
            dialog->findChild<QSpinBox*>(QStringLiteral("spinBox"))->setValue(set.size);
            dialog->findChild<QSpinBox*>(QStringLiteral("spinBox_2"))->setValue(set.scroll_size);
            dialog->findChild<QSpinBox*>(QStringLiteral("spinBox_3"))->setValue(set.square_size);
            dialog->findChild<QComboBox*>(QStringLiteral("comboBox"))->setCurrentIndex(set.square);
            // The preview follows once typing has settled.
            WaitStops settle;
            settle.deadline = WaitDeadline(std::chrono::seconds(5));
            poll_until([&] { return dialog->preview_settled(); }, 20ms, settle);
            if (!dialog->request().signature.isEmpty())
                QTextStream(stdout) << "inscription: " << dialog->request().signature << Qt::endl;
        }
        save_shot(dialog, shots, QStringLiteral("2a-couplet-typed"));
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
        accepted = !dialog->isVisible();
        if (!accepted)
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton_3"))->click();
    });
    window.couplets().typing_action()->trigger();
    if (!accepted) {
        QTextStream(stdout) << "the typed couplet was refused" << Qt::endl;
        return false;
    }
    save_shot(&window, shots, QStringLiteral("2a-couplet-chosen"));
    return write_lines(window, upper.isEmpty() && lower.isEmpty() ? 1 : 2, shots);
}

bool write_through_a_stall(MainWindow& window, int couplet, int character, qint64 arm_pid,
                           const QString& shots) {
    QTextStream out(stdout);
    window.form().couplet_button(couplet - 1)->click();
    window.form().pushButton_17->click();
    const WritingView& view = *window.preview().writing_view_widget();
    WaitStops stops;
    stops.deadline = WaitDeadline(line_bound);
    // The arm falls silent while the character's strokes are drawn.
    if (poll_until(
            [&] {
                return view.current_character() == character - 1 &&
                       view.current_step() == WriteStep::writing && view.confirmed_paths() >= 1;
            },
            20ms, stops) != WaitEnd::done)
        return false;
    ::kill(static_cast<pid_t>(arm_pid), SIGSTOP);
    out << "the arm stopped at character " << character << Qt::endl;
    WaitStops stall_stops;
    stall_stops.deadline = WaitDeadline(std::chrono::seconds(10));
    // Stalled, and the window back to not connected.
    const bool stalled =
        poll_until(
            [&] {
                return window.preview().continue_action()->isEnabled() &&
                       window.form().pushButton_16->text() == QStringLiteral("连接");
            },
            20ms, stall_stops) == WaitEnd::done;
    save_shot(&window, shots, QStringLiteral("4a-stalled"));
    ::kill(static_cast<pid_t>(arm_pid), SIGCONT);
    if (!stalled)
        return false;
    // Connecting again offers to go on; the scripted answer is yes.
    window.form().pushButton_16->click();
    const bool ended =
        poll_until(
            [&] {
                return window.job_state().phase() == JobPhase::lower_next && !line_running(window);
            },
            20ms, stops) == WaitEnd::done;
    out << "upper line " << (ended ? "finished" : "not finished") << " after the stall" << Qt::endl;
    save_shot(&window, shots, QStringLiteral("4b-continued"));
    if (window.job_state().task_in_progress())
        window.form().pushButton_19->click();
    return ended;
}
