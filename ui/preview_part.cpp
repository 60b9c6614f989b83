// The picture frame of the main window: the line that comes next or is being
// written, following the writing job; and going on with a line that stalled
// (lost link or a failed step) from the character where it stopped.
#include "ui/preview_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "job/job_state.h"
#include "job/write_word.h"
#include "link/arm_state.h"
#include "planning/line_checks.h"
#include "ui/arm_pace.h"
#include "ui/job_settings.h"
#include "ui/line_characters.h"
#include "ui/window_activity.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

PreviewPart::PreviewPart(const Widgets& widgets, const JobState& job,
                         const WindowActivity& activity, std::shared_ptr<GlyphTexts> texts,
                         std::shared_ptr<const JobSettings> settings,
                         const std::optional<InkFigures>& ink, QObject* parent)
    : QObject(parent), job(job), activity(activity), glyph_texts(std::move(texts)),
      settings_copy(std::move(settings)), ink_figures(ink), pen_lift_field(widgets.pen_lift_field),
      upper_length(upper_line_length) {
    writing_view = new WritingView(widgets.picture_frame);
    writing_view->set_arm_pace(load_arm_pace());
    connect(writing_view, &WritingView::arm_pace_learned, this,
            [](double pace) { run_guarded([pace] { keep_arm_pace(pace); }); });
    auto* layout = new QVBoxLayout(widgets.picture_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(writing_view);

    action_continue = widgets.couplet_menu->addAction(QStringLiteral("从中断处继续"));
    action_continue->setObjectName(QStringLiteral("action_continue"));
    action_continue->setEnabled(false);
    connect(action_continue, &QAction::triggered, this, &PreviewPart::continue_after_stall);
}

void PreviewPart::couplet_chosen(int length) {
    upper_length = length;
    show_next_line();
}

void PreviewPart::show_next_line() {
    run_guarded([&] {
        const ArmState& state = arm_state();
        const bool upper = job.line() == JobLine::upper;
        const std::vector<int> ids = next_line_of(state.chose_couplet(), upper, upper_length);
        LineToWrite line;
        line.name = upper ? QStringLiteral("上联") : QStringLiteral("下联");
        line.characters = line_characters(ids, *glyph_texts);
        for (const int id : ids) {
            if (const std::optional<PlacedText> placed = glyph_texts->placed(id))
                line.table_positions.push_back(placed->table_position);
        }
        // A glyph without stroke text shows blank.
        line.stroke_texts = line_stroke_texts(ids, *glyph_texts);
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
            field_number(pen_lift_field->text()).value_or(line.geometry.pen_lift);
        writing_view->show_line(std::move(line));
    });
}

void PreviewPart::follow_job(WriteWord* job_thread, double earlier_seconds) {
    forget_stall();
    WritingView* view = writing_view;
    connect(job_thread, &WriteWord::step_begun, view, &WritingView::step_begun);
    connect(job_thread, &WriteWord::paths_confirmed, view, &WritingView::paths_confirmed);
    connect(job_thread, &WriteWord::write_info, view, &WritingView::stroke_text_sent);
    view->line_started(job_thread->first(), earlier_seconds);
}

void PreviewPart::set_paused(bool paused) {
    writing_view->set_paused(paused);
}

PreviewPart::StallPoint PreviewPart::stall_point_at(int character) const {
    StallPoint point;
    point.character = character;
    point.table_position = field_number(settings_copy->spacing()).value_or(0) * character;
    point.line_name = writing_view->line().name;
    const QStringList characters = writing_view->line().characters;
    point.text = character < characters.size() ? characters[character] : QString();
    point.spent_seconds = writing_view->spent_seconds();
    return point;
}

void PreviewPart::line_stalled(int character) {
    // The view's time stands still from here; the point keeps that time.
    writing_view->line_stalled(character);
    const StallPoint point = stall_point_at(character);
    log_info(QStringLiteral("the %1 stalled at character %2 (table position %3)")
                 .arg(job.line() == JobLine::upper ? "upper line" : "lower line")
                 .arg(point.character + 1)
                 .arg(point.table_position));
    stall = point;
    action_continue->setEnabled(true);
}

void PreviewPart::line_done() {
    writing_view->line_finished();
    log_info(QStringLiteral("line written: %1 %2 (%3 characters) in %4 s")
                 .arg(writing_view->line().name, writing_view->line().characters.join(QString()))
                 .arg(writing_view->line().characters.size())
                 .arg(writing_view->spent_seconds(), 0, 'f', 1));
    show_next_line();
}

void PreviewPart::end_begun(int end, int character, bool mid_line) {
    if (mid_line)
        kept_at_end[end] = stall_point_at(character);
    else if (job.phase() == JobPhase::stalled && stall)
        kept_at_end[end] = *stall;
}

void PreviewPart::end_done(int end) {
    show_next_line();
    // A line ended mid-way can be continued from where it stopped.
    const auto kept = kept_at_end.find(end);
    if (kept != kept_at_end.end()) {
        stall = kept->second;
        kept_at_end.erase(kept);
        action_continue->setEnabled(true);
    }
}

void PreviewPart::forget_stall() {
    stall.reset();
    if (action_continue)
        action_continue->setEnabled(false);
}

void PreviewPart::offer_stall_point(JobLine line, int character, double table_position,
                                    const QString& text) {
    StallPoint point;
    point.character = character;
    point.table_position = table_position;
    point.line_name = line == JobLine::upper ? QStringLiteral("上联") : QStringLiteral("下联");
    point.text = text;
    stall = point;
    action_continue->setEnabled(true);
    writing_view->line_stalled(character);
    offer_continue_after_stall();
}

void PreviewPart::offer_continue_after_stall() {
    if (!stall)
        return;
    // Once the connect has returned: the question reports the stall and offers to go on.
    QTimer::singleShot(0, this, [this] {
        if (stall && arm_state().ping_flag && activity.connected && !activity.job_control_busy)
            continue_after_stall();
    });
}

void PreviewPart::continue_after_stall() {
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
        emit continue_from(point.character, point.spent_seconds);
    });
}
