// Job control: choosing a couplet, start with its start sequence, pause and
// resume, end, and what the writing job reports back.
#include "ui/job_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "glyphs/glyph_texts.h"
#include "job/job_state.h"
#include "link/arm_halt.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "planning/line_checks.h"
#include "ui/ink_part.h"
#include "ui/job_settings.h"
#include "ui/operator_texts.h"
#include "ui/press_refusal.h"
#include "ui/start_checks.h"
#include "ui/table_home.h"
#include "ui/teach_part.h"
#include "ui/window_activity.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

// Runs a job-control press now, or after the start or end under way, in order.
class JobControlScope {
public:
    explicit JobControlScope(WindowActivity& activity) : activity(activity) {
        activity.job_control_busy = true;
    }
    ~JobControlScope() {
        activity.job_control_busy = false;
        while (!activity.job_control_busy && !activity.deferred_presses.empty()) {
            const std::function<void()> press = std::move(activity.deferred_presses.front());
            activity.deferred_presses.pop_front();
            press();
        }
    }
    JobControlScope(const JobControlScope&) = delete;
    JobControlScope& operator=(const JobControlScope&) = delete;

private:
    WindowActivity& activity;
};

QString line_name(JobLine line) {
    return line == JobLine::upper ? QStringLiteral("上联") : QStringLiteral("下联");
}

} // namespace

JobPart::JobPart(const Widgets& widgets, const Shared& shared, QObject* parent)
    : QObject(parent), ui(widgets), job_progress(*shared.job), activity(*shared.activity),
      glyph_texts(shared.texts), settings_copy(shared.settings), taught(*shared.taught),
      ink_figures(*shared.ink), link_lost(*shared.link_lost) {
    connect(ui.start_button, &QPushButton::clicked, this, &JobPart::startwrite);
    connect(ui.end_button, &QPushButton::clicked, this, &JobPart::endwrite);
}

JobPart::~JobPart() {
    end_writing_for_good();
}

void JobPart::show_start_button(bool running) {
    start_btn = running;
    ui.start_button->setText(running ? QStringLiteral("暂停") : QStringLiteral("开始"));
}

void JobPart::lock_job_fields(bool locked) {
    // Greyed by the form's look; the tooltip says why and until when.
    for (QLineEdit* field :
         {ui.down_height_field, ui.spacing_field, ui.pen_lift_field, ui.ink_stone_field}) {
        field->setReadOnly(locked);
        field->setToolTip(locked ? QStringLiteral("写字任务进行中不能修改，按“结束”后可修改")
                                 : QString());
    }
}

std::vector<int> JobPart::next_line() const {
    return next_line_of(arm_state().chose_couplet(), job_progress.line() == JobLine::upper,
                        chosen_upper_length);
}

void JobPart::couplet_chosen(int upper_length) {
    chosen_upper_length = upper_length;
}

void JobPart::startwrite() {
    if (activity.defer_while_busy([this] { startwrite(); }))
        return;
    const JobControlScope scope(activity);
    run_guarded([&] {
        ArmState& state = arm_state();
        ControlsState now = controls_state(activity, job_progress);
        now.continuing = resume_character.has_value();
        if (refuse_press(RefusableControl::start, now))
            return;
        switch (job_progress.phase()) {
        case JobPhase::writing:
            // The pause lands once the brush is off the paper.
            job_progress.apply(JobEvent::pause);
            show_start_button(false);
            emit paused(true);
            writethread->request_pause();
            return;
        case JobPhase::pausing:
        case JobPhase::paused:
            job_progress.apply(JobEvent::resume);
            show_start_button(true);
            emit paused(false);
            state.yuejie_flag = false;
            writethread->request_resume();
            return;
        case JobPhase::starting:
        case JobPhase::ending:
            return;
        case JobPhase::stalled:
            // A line broken off goes on from where it stopped, once the operator agrees.
            if (!resume_character) {
                emit continue_asked();
                return;
            }
            break;
        default:
            break;
        }
        if (!line_may_start())
            return;
        begin_line();
    });
}

void JobPart::continue_line(int character, double spent_seconds) {
    resume_character = character;
    resume_spent_seconds = spent_seconds;
    start_btn = false;
    startwrite();
    resume_character.reset();
    resume_spent_seconds = 0;
}

bool JobPart::line_may_start() {
    const std::vector<int> line = next_line();
    const StartFields fields{ui.spacing_field->text(), ui.down_height_field->text(),
                             ui.ink_stone_field->text()};
    const StartVerdict verdict = check_line_start(line, *glyph_texts, fields, taught, [&] {
        return dip_plan_of(line, *glyph_texts, settings_copy->down_height(), ink_figures);
    });
    if (!verdict.may_start)
        return false;
    if (verdict.ink_stone) {
        arm_state().set_lnkstone_position2(*verdict.ink_stone);
        emit ink_stone_taught(*verdict.ink_stone);
    }
    if (verdict.down_height_confirmed)
        emit down_height_confirmed(*verdict.down_height_confirmed);
    return true;
}

void JobPart::begin_line() {
    ArmState& state = arm_state();
    // Going on after a stall starts as from rest, at the character where it stopped.
    const std::optional<int> resuming = std::exchange(resume_character, std::nullopt);
    const double spent_before = std::exchange(resume_spent_seconds, 0.0);
    const JobPhase before = job_progress.phase();
    if (!job_progress.apply(resuming ? JobEvent::continue_line : JobEvent::start))
        return;
    const std::vector<int> line = next_line();
    state.yuejie_flag = false;
    show_start_button(true);
    // Pause waits until the line has begun.
    ui.start_button->setEnabled(false);
    lock_job_fields(true);
    StartSequence sequence;
    sequence.enable_cycle = before == JobPhase::upper_next || resuming.has_value();
    sequence.table_home_first = resuming.has_value();
    sequence.enable_pause = enable_pause_at_start;
    sequence.zero_bound = start_zero_bound;
    start_job(line, resuming.value_or(0), sequence, resuming ? spent_before : 0);
}

void JobPart::start_job(const std::vector<int>& line, int first_character,
                        const StartSequence& sequence, double earlier_seconds) {
    // At most one job: the one before has ended (a cancelled job ends within a period).
    if (writethread) {
        poll_until([&] { return !writethread->isRunning(); }, 5ms);
        delete writethread;
        writethread = nullptr;
    }
    const std::shared_ptr<const JobSettings> copy = settings_copy;
    writethread = new WriteWord(
        line, [copy] { return copy->down_height(); }, [copy] { return copy->spacing(); }, this);
    writethread->set_link_lost(&link_lost);
    const std::shared_ptr<GlyphTexts> texts = glyph_texts;
    writethread->set_glyph_texts([texts](int glyph) { return texts->text(glyph); });
    writethread->set_placed_positions([texts](int glyph) -> std::optional<double> {
        if (const std::optional<PlacedText> placed = texts->placed(glyph))
            return placed->table_position;
        return std::nullopt;
    });
    writethread->set_pause_before_writing(job_pause_before_writing);
    writethread->set_first_character(first_character);
    writethread->set_dip_plan(
        dip_plan_of(line, *glyph_texts, settings_copy->down_height(), ink_figures));
    writethread->set_start_sequence(sequence);
    WriteWord* job = writethread;
    const QPointer<WriteWord> watched(job);
    connect(job, &WriteWord::stalled, this,
            [this, watched](int character, int cause) { job_stalled(watched, character, cause); });
    emit line_started(job, earlier_seconds);
    connect(job, &WriteWord::write_info, this, &JobPart::writeinfo_to_plaintext);
    connect(job, &WriteWord::task_over, this, &JobPart::changebutton);
    connect(job, &WriteWord::started, this, [this, job] {
        if (job == writethread && job_progress.apply(JobEvent::started))
            ui.start_button->setEnabled(true);
    });
    connect(job, &WriteWord::start_refused, this,
            [this, job](int cause) { start_refused(job, cause); });
    connect(job, &WriteWord::pause_landed, this, [this, job] {
        if (job == writethread)
            job_progress.apply(JobEvent::paused);
    });
    connect(job, &WriteWord::resume_refused, this, [this, job](int cause) {
        if (job != writethread || !job_progress.apply(JobEvent::paused))
            return;
        show_start_button(false);
        emit paused(true);
        show_hint(job_end_text(cause));
    });
    job->start();
}

void JobPart::start_refused(WriteWord* job, int cause) {
    if (job != writethread || !job_progress.apply(JobEvent::start_refused))
        return;
    // Back to where the press found the couplet: no job, the button at start.
    show_start_button(false);
    ui.start_button->setEnabled(true);
    lock_job_fields(job_progress.task_in_progress());
    log_info(QStringLiteral("the line is not started: %1").arg(cause));
    const QString text = job_end_text(cause);
    if (!text.isEmpty())
        show_hint(text);
}

void JobPart::job_stalled(WriteWord* job, int character, int cause) {
    // End and quitting stop the job themselves.
    if (!job || job != writethread || window_closing ||
        !job_progress.apply(JobEvent::step_failed, character))
        return;
    emit line_stalled(character);
    const QString text = job_end_text(cause);
    if (!text.isEmpty())
        show_hint(text);
}

void JobPart::endwrite() {
    if (activity.defer_while_busy([this] { endwrite(); }))
        return;
    const JobControlScope scope(activity);
    run_guarded([&] {
        if (refuse_press(RefusableControl::end, controls_state(activity, job_progress)))
            return;
        const JobPhase phase = job_progress.phase();
        if (phase == JobPhase::ending)
            return;
        if (phase == JobPhase::writing || phase == JobPhase::pausing || phase == JobPhase::paused) {
            const int character = writethread ? writethread->first_unwritten() : 0;
            if (!ask_question(QStringLiteral("结束写字？%1第%2字起可用“从中断处继续”接着写。")
                                  .arg(line_name(job_progress.line()))
                                  .arg(character + 1)))
                return;
        }
        end_line(false);
    });
}

void JobPart::out_of_bounds_reported() {
    run_guarded([&] {
        // The receiver sent the stop; end's other commands follow, then the message.
        if (job_progress.task_in_progress() || job_progress.line_running())
            end_line(true);
        show_hint(QStringLiteral("路径越界"));
    });
}

void JobPart::end_line(bool stopped_already) {
    ArmState& state = arm_state();
    const JobPhase phase = job_progress.phase();
    const bool in_progress = job_progress.task_in_progress();
    const int character = writethread && phase != JobPhase::stalled
                              ? writethread->first_unwritten()
                              : job_progress.continue_point().value_or(ContinuePoint{}).character;
    // Read before the job is stopped: its table wait lowers the flag as it ends.
    const bool table_on_its_way = state.sliding_table_flag;
    const bool mid_line =
        phase == JobPhase::writing || phase == JobPhase::pausing || phase == JobPhase::paused;
    const int end = ++ends_begun;
    emit end_begun(end, character, mid_line);
    job_progress.apply(JobEvent::end, character);
    // The stop first, from here and at once; the job sends nothing after it.
    if (in_progress && !stopped_already)
        halt_arm(state);
    stop_writing();
    set_control_signal(ControlSignal::finish);
    show_start_button(false);
    lock_job_fields(false);
    const std::vector<int> chosen = state.chose_couplet();
    if (chosen.empty()) {
        job_progress.apply(JobEvent::ended);
        fail(QStringLiteral("end with no couplet chosen; the arm and the table stay"));
    }
    ui.stroke_text->setPlainText(glyph_texts->text(chosen.front()));
    emit stall_dropped();
    // End goes on whatever the sends: a failed one is logged by the sender and
    // a failed write closes the port, which the operator hears of as a lost link.
    static_cast<void>(move_zero());
    if (!table_on_its_way) {
        static_cast<void>(sliding_table_move_to_zero());
        finish_end(end);
        return;
    }
    // The table takes its move to zero once it stands; the window goes on meanwhile.
    ui.start_button->setEnabled(false);
    auto* home = new TableHome(link_lost, this);
    connect(home, &TableHome::done, this, [this, home, end] {
        home->deleteLater();
        finish_end(end);
    });
    home->start();
}

void JobPart::finish_end(int end) {
    job_progress.apply(JobEvent::ended);
    ui.start_button->setEnabled(true);
    emit end_done(end);
}

void JobPart::changebutton() {
    job_progress.apply(JobEvent::line_done);
    show_start_button(false);
    emit line_done();
}

void JobPart::writeinfo_to_plaintext(const QString& text) {
    ui.stroke_text->setPlainText(text);
}

void JobPart::stop_writing() {
    if (!writethread)
        return;
    writethread->request_cancel();
    poll_until([&] { return !writethread->isRunning(); }, 5ms);
}

void JobPart::end_writing_for_good() {
    window_closing = true;
    stop_writing();
}

void JobPart::end_task_on_quit() {
    if (!job_progress.task_in_progress())
        return;
    // As end does, once the job has ended: stop, finish, the arm and the table home.
    job_progress.apply(JobEvent::end);
    set_control_signal(ControlSignal::stop);
    set_control_signal(ControlSignal::finish);
    job_progress.apply(JobEvent::ended);
    // The program is quitting: a send that fails is logged by the sender, no more.
    static_cast<void>(move_zero());
    static_cast<void>(sliding_table_move_to_zero());
}

bool JobPart::replay_stall(JobLine line, int character) {
    // The couplet just chosen is brought where the journal says it broke off,
    // by the events that led there: started, the upper line done when the
    // lower line broke off, and the failed step.
    const bool replayed = job_progress.apply(JobEvent::start) &&
                          job_progress.apply(JobEvent::started) &&
                          (line == JobLine::upper || (job_progress.apply(JobEvent::line_done) &&
                                                      job_progress.apply(JobEvent::start) &&
                                                      job_progress.apply(JobEvent::started))) &&
                          job_progress.apply(JobEvent::step_failed, character);
    if (!replayed)
        log_info(QStringLiteral("the broken-off line could not be brought back (%1)")
                     .arg(job_phase_name(job_progress.phase())));
    return replayed;
}
