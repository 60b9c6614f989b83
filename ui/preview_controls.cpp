// The picture frame of the main window: the line that comes next or is being
// written, following the writing job; and going on with a line that stalled
// (lost link or a failed step) from the character where it stopped.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "link/arm_state.h"
#include "ui/arm_pace.h"
#include "ui/operator_texts.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The line that comes next: the upper line's glyphs, or the lower line's.
std::vector<int> next_line_ids(const std::vector<int>& chosen, bool upper, int upper_length) {
    const auto split =
        chosen.begin() +
        std::clamp<std::ptrdiff_t>(upper_length, 0, static_cast<std::ptrdiff_t>(chosen.size()));
    return upper ? std::vector<int>(chosen.begin(), split) : std::vector<int>(split, chosen.end());
}

} // namespace

void MainWindow::setup_writing_view() {
    writing_view = new WritingView(ui.frame);
    writing_view->set_arm_pace(load_arm_pace());
    connect(writing_view, &WritingView::arm_pace_learned, this,
            [](double pace) { run_guarded([pace] { keep_arm_pace(pace); }); });
    auto* layout = new QVBoxLayout(ui.frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(writing_view);

    action_continue = menu_3->addAction(QStringLiteral("从中断处继续"));
    action_continue->setObjectName(QStringLiteral("action_continue"));
    action_continue->setEnabled(false);
    connect(action_continue, &QAction::triggered, this, &MainWindow::continue_after_stall);
}

void MainWindow::show_next_line() {
    run_guarded([&] {
        const ArmState& state = arm_state();
        const bool upper = job_progress.line() == JobLine::upper;
        const std::vector<int> chosen = state.chose_couplet();
        LineToWrite line;
        line.name = upper ? QStringLiteral("上联") : QStringLiteral("下联");
        for (const int id : next_line_ids(chosen, upper, chosen_upper_length)) {
            const std::optional<PlacedText> placed = glyph_texts->placed(id);
            line.characters << (placed ? QString::fromUcs4(&placed->character, 1)
                                       : glyph_character(id));
            if (placed)
                line.table_positions.push_back(placed->table_position);
            QString text;
            // A glyph without stroke text shows blank; the job stops at it.
            run_guarded([&] { text = glyph_texts->text(id); });
            line.stroke_texts.push_back(text);
        }
        line.brush = glyph_texts->brush();
        line.ink_figures = ink_figures;
        line.down_height = settings_copy->down_height();
        line.spacing = field_number(settings_copy->spacing()).value_or(0);
        const QStringList ink = state.lnkstone_position2();
        if (ink.size() == 3) {
            for (int i = 0; i < 3; ++i)
                line.geometry.ink_stone[static_cast<size_t>(i)] =
                    field_number(ink[i]).value_or(line.geometry.ink_stone[static_cast<size_t>(i)]);
        }
        line.geometry.pen_lift =
            field_number(ui.lineEdit_3->text()).value_or(line.geometry.pen_lift);
        writing_view->show_line(std::move(line));
    });
}

void MainWindow::follow_job(WriteWord* job) {
    forget_stall();
    WritingView* view = writing_view;
    connect(job, &WriteWord::step_begun, view, &WritingView::step_begun);
    connect(job, &WriteWord::paths_confirmed, view, &WritingView::paths_confirmed);
    connect(job, &WriteWord::write_info, view, &WritingView::stroke_text_sent);
    const QPointer<WriteWord> watched(job);
    connect(job, &WriteWord::stalled, this,
            [this, watched](int character, int cause) { line_stalled(watched, character, cause); });
    view->line_started(job->first(), std::exchange(line_time_before, 0.0));
    emit job_started(job);
}

MainWindow::StallPoint MainWindow::stall_point_at(int character) const {
    StallPoint point;
    point.character = character;
    point.table_position = field_number(settings_copy->spacing()).value_or(0) * character;
    point.line_name = writing_view->line().name;
    const QStringList characters = writing_view->line().characters;
    point.text = character < characters.size() ? characters[character] : QString();
    point.spent_seconds = writing_view->spent_seconds();
    return point;
}

void MainWindow::line_stalled(WriteWord* job, int character, int cause) {
    // End and quitting stop the job themselves.
    if (!job || job != writethread || window_closing ||
        !job_progress.apply(JobEvent::step_failed, character))
        return;
    // The view's time stands still from here; the point keeps that time.
    writing_view->line_stalled(character);
    const StallPoint point = stall_point_at(character);
    log_info(QStringLiteral("the %1 stalled at character %2 (table position %3)")
                 .arg(job_progress.line() == JobLine::upper ? "upper line" : "lower line")
                 .arg(point.character + 1)
                 .arg(point.table_position));
    stall = point;
    action_continue->setEnabled(true);
    const QString text = job_end_text(cause);
    if (!text.isEmpty())
        show_hint(text);
}

void MainWindow::forget_stall() {
    stall.reset();
    if (action_continue)
        action_continue->setEnabled(false);
}

void MainWindow::offer_continue_after_stall() {
    if (!stall)
        return;
    // Once the connect has returned: the question reports the stall and offers to go on.
    QTimer::singleShot(0, this, [this] {
        if (stall && arm_state().ping_flag && activity.connected && !activity.job_control_busy)
            continue_after_stall();
    });
}

void MainWindow::continue_after_stall() {
    run_guarded([&] {
        if (!stall || activity.job_control_busy)
            return;
        if (!arm_state().ping_flag) {
            show_hint(QStringLiteral("请先连接机械臂"));
            return;
        }
        const StallPoint point = *stall;
        const QString name =
            point.text.isEmpty() ? QString() : QStringLiteral("“%1”").arg(point.text);
        if (!ask_question(QStringLiteral("%1在第%2字%3处中断，从中断处继续？")
                              .arg(point.line_name)
                              .arg(point.character + 1)
                              .arg(name)))
            return;
        // The start sequence as from rest, from that character on.
        resume_character = point.character;
        resume_spent_seconds = point.spent_seconds;
        start_btn = false;
        startwrite();
        resume_character.reset();
        resume_spent_seconds = 0;
    });
}
