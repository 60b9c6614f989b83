// Job control of the main window: choosing a couplet, start with its start
// sequence, pause and resume, end, and what the writing job reports back.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_file.h"
#include "job/write_word.h"
#include "link/arm_halt.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "planning/line_checks.h"
#include "ui/operator_texts.h"
#include "ui/table_home.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

void MainWindow::wire_job_controls() {
    for (int i = 0; i < couplet_count; ++i) {
        connect(ui.couplet_button(i), &QPushButton::clicked, this,
                [this, i] { couplet_pressed(i); });
    }
    connect(ui.pushButton_17, &QPushButton::clicked, this, &MainWindow::startwrite);
    connect(ui.pushButton_19, &QPushButton::clicked, this, &MainWindow::endwrite);
    // The receiver has stopped the arm already; the job ends as end ends it.
    connect(datareceivethread, &DataReceive::yuejie_sig, this, &MainWindow::out_of_bounds_reported,
            Qt::QueuedConnection);
}

namespace {

// Runs a job-control press now, or after the start or end under way, in order.
class JobControlScope {
public:
    JobControlScope(bool& busy, std::deque<std::function<void()>>& deferred)
        : busy(busy), deferred(deferred) {
        busy = true;
    }
    ~JobControlScope() {
        busy = false;
        while (!busy && !deferred.empty()) {
            const std::function<void()> press = std::move(deferred.front());
            deferred.pop_front();
            press();
        }
    }
    JobControlScope(const JobControlScope&) = delete;
    JobControlScope& operator=(const JobControlScope&) = delete;

private:
    bool& busy;
    std::deque<std::function<void()>>& deferred;
};

} // namespace

bool MainWindow::defer_while_busy(std::function<void()> press) {
    if (!activity.job_control_busy)
        return false;
    deferred_presses.push_back(std::move(press));
    return true;
}

void MainWindow::show_start_button(bool running) {
    start_btn = running;
    ui.pushButton_17->setText(running ? QStringLiteral("暂停") : QStringLiteral("开始"));
}

void MainWindow::lock_job_fields(bool locked) {
    // Greyed by the form's look; the tooltip says why and until when.
    for (QLineEdit* field : {ui.lineEdit, ui.lineEdit_2, ui.lineEdit_3, ui.lineEdit_4}) {
        field->setReadOnly(locked);
        field->setToolTip(locked ? QStringLiteral("写字任务进行中不能修改，按“结束”后可修改")
                                 : QString());
    }
}

bool MainWindow::get_couplet(const std::vector<int>& ids, int upper_length, bool typed) {
    if (defer_while_busy(
            [this, ids, upper_length, typed] { get_couplet(ids, upper_length, typed); }))
        return false;
    bool chosen = false;
    run_guarded([&] {
        ArmState& state = arm_state();
        // A set of one strip (a scroll or a square alone) is done in one start.
        const bool single = upper_length >= static_cast<int>(ids.size());
        if (job_progress.task_in_progress() ||
            !job_progress.apply(single ? JobEvent::choose_single : JobEvent::choose)) {
            show_hint(QStringLiteral("正在执行任务中"));
            return;
        }
        state.set_chose_couplet(ids);
        chosen_upper_length = upper_length;
        chosen = true;
        // A typed couplet holds no button down; a button's press sets its own after.
        highlighted_couplet = -1;
        if (typed)
            release_couplet_buttons();
        show_next_line();
        if (ids.empty())
            fail(QStringLiteral("a couplet without glyphs was chosen"));
        ui.plainTextEdit->setPlainText(glyph_texts->text(ids.front()));
    });
    return chosen;
}

void MainWindow::couplet_pressed(int index) {
    if (defer_while_busy([this, index] { couplet_pressed(index); })) {
        show_couplet_highlight();
        return;
    }
    if (get_couplet(couplet_table()[static_cast<size_t>(index)].glyph_ids))
        highlighted_couplet = index;
    // The button held down is the couplet that the next start writes.
    show_couplet_highlight();
}

void MainWindow::show_couplet_highlight() {
    for (int i = 0; i < couplet_count; ++i) {
        QPushButton* button = ui.couplet_button(i);
        // An exclusive button can be released only while it is not exclusive.
        button->setAutoExclusive(false);
        button->setChecked(i == highlighted_couplet);
        button->setAutoExclusive(true);
    }
}

void MainWindow::startwrite() {
    if (defer_while_busy([this] { startwrite(); }))
        return;
    const JobControlScope scope(activity.job_control_busy, deferred_presses);
    run_guarded([&] {
        ArmState& state = arm_state();
        if (!state.ping_flag) {
            show_hint(QStringLiteral("请先连接机械臂"));
            return;
        }
        if (state.chose_couplet().empty()) {
            show_hint(QStringLiteral("请先选择对联"));
            return;
        }
        switch (job_progress.phase()) {
        case JobPhase::writing:
            // The pause lands once the brush is off the paper.
            job_progress.apply(JobEvent::pause);
            show_start_button(false);
            writing_view->set_paused(true);
            writethread->request_pause();
            return;
        case JobPhase::pausing:
        case JobPhase::paused:
            job_progress.apply(JobEvent::resume);
            show_start_button(true);
            writing_view->set_paused(false);
            state.yuejie_flag = false;
            writethread->request_resume();
            return;
        case JobPhase::starting:
        case JobPhase::ending:
            return;
        case JobPhase::stalled:
            // A line broken off goes on from where it stopped, once the operator agrees.
            if (!resume_character) {
                continue_after_stall();
                return;
            }
            break;
        default:
            break;
        }
        // A limp arm must not write: calibration ends with its stiffness given back.
        if (activity.calibrating()) {
            show_hint(QStringLiteral("正在校准中"));
            return;
        }
        if (!line_may_start())
            return;
        begin_line();
    });
}

void MainWindow::begin_line() {
    ArmState& state = arm_state();
    // Going on after a stall starts as from rest, at the character where it stopped.
    const std::optional<int> resuming = std::exchange(resume_character, std::nullopt);
    const double spent_before = std::exchange(resume_spent_seconds, 0.0);
    const JobPhase before = job_progress.phase();
    if (!job_progress.apply(resuming ? JobEvent::continue_line : JobEvent::start))
        return;
    const std::vector<int> line = next_line_of(
        state.chose_couplet(), job_progress.line() == JobLine::upper, chosen_upper_length);
    state.yuejie_flag = false;
    show_start_button(true);
    // Pause waits until the line has begun.
    ui.pushButton_17->setEnabled(false);
    lock_job_fields(true);
    StartSequence sequence;
    sequence.enable_cycle = before == JobPhase::upper_next || resuming.has_value();
    sequence.table_home_first = resuming.has_value();
    sequence.enable_pause = enable_pause_at_start;
    sequence.zero_bound = start_zero_bound;
    line_time_before = resuming ? spent_before : 0;
    start_job(line, datareceivethread->stop_request(), resuming.value_or(0), sequence);
}

void MainWindow::start_job(const std::vector<int>& line, const std::atomic<bool>& link_lost,
                           int first_character, const StartSequence& sequence) {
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
    writethread->set_dip_plan(dip_plan_of(line));
    writethread->set_start_sequence(sequence);
    follow_job(writethread);
    connect(writethread, &WriteWord::write_info, this, &MainWindow::writeinfo_to_plaintext);
    connect(writethread, &WriteWord::task_over, this, &MainWindow::changebutton);
    WriteWord* job = writethread;
    connect(job, &WriteWord::started, this, [this, job] {
        if (job == writethread && job_progress.apply(JobEvent::started))
            ui.pushButton_17->setEnabled(true);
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
        writing_view->set_paused(true);
        show_hint(job_end_text(cause));
    });
    job->start();
}

void MainWindow::start_refused(WriteWord* job, int cause) {
    if (job != writethread || !job_progress.apply(JobEvent::start_refused))
        return;
    // Back to where the press found the couplet: no job, the button at start.
    show_start_button(false);
    ui.pushButton_17->setEnabled(true);
    lock_job_fields(job_progress.task_in_progress());
    log_info(QStringLiteral("the line is not started: %1").arg(cause));
    const QString text = job_end_text(cause);
    if (!text.isEmpty())
        show_hint(text);
}

void MainWindow::endwrite() {
    if (defer_while_busy([this] { endwrite(); }))
        return;
    const JobControlScope scope(activity.job_control_busy, deferred_presses);
    run_guarded([&] {
        ArmState& state = arm_state();
        if (!state.ping_flag) {
            show_hint(QStringLiteral("请先连接机械臂"));
            return;
        }
        // End's return to zero would move the arm in the middle of its calibration.
        if (activity.calibrating()) {
            show_hint(QStringLiteral("正在校准中"));
            return;
        }
        const JobPhase phase = job_progress.phase();
        if (phase == JobPhase::ending)
            return;
        if (phase == JobPhase::writing || phase == JobPhase::pausing || phase == JobPhase::paused) {
            const int character = writethread ? writethread->first_unwritten() : 0;
            if (!ask_question(QStringLiteral("结束写字？%1第%2字起可用“从中断处继续”接着写。")
                                  .arg(writing_view->line().name)
                                  .arg(character + 1)))
                return;
        }
        end_line(false);
    });
}

void MainWindow::out_of_bounds_reported() {
    run_guarded([&] {
        // The receiver sent the stop; end's other commands follow, then the message.
        if (job_progress.task_in_progress() || job_progress.line_running())
            end_line(true);
        show_hint(QStringLiteral("路径越界"));
    });
}

void MainWindow::end_line(bool stopped_already) {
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
    std::optional<StallPoint> kept;
    if (mid_line)
        kept = stall_point_at(character);
    else if (phase == JobPhase::stalled)
        kept = stall;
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
    ui.plainTextEdit->setPlainText(glyph_texts->text(chosen.front()));
    forget_stall();
    // End goes on whatever the sends: a failed one is logged by the sender and
    // a failed write closes the port, which the operator hears of as a lost link.
    static_cast<void>(move_zero());
    if (!table_on_its_way) {
        static_cast<void>(sliding_table_move_to_zero());
        end_done(kept);
        return;
    }
    // The table takes its move to zero once it stands; the window goes on meanwhile.
    ui.pushButton_17->setEnabled(false);
    auto* home = new TableHome(datareceivethread->stop_request(), this);
    connect(home, &TableHome::done, this, [this, home, kept] {
        home->deleteLater();
        end_done(kept);
    });
    home->start();
}

void MainWindow::end_done(const std::optional<StallPoint>& kept) {
    job_progress.apply(JobEvent::ended);
    ui.pushButton_17->setEnabled(true);
    show_next_line();
    // A line ended mid-way can be continued from where it stopped.
    if (kept) {
        stall = kept;
        action_continue->setEnabled(true);
    }
}

void MainWindow::changebutton() {
    job_progress.apply(JobEvent::line_done);
    show_start_button(false);
    writing_view->line_finished();
    log_info(QStringLiteral("line written: %1 %2 (%3 characters) in %4 s")
                 .arg(writing_view->line().name, writing_view->line().characters.join(QString()))
                 .arg(writing_view->line().characters.size())
                 .arg(writing_view->spent_seconds(), 0, 'f', 1));
    show_next_line();
}

void MainWindow::writeinfo_to_plaintext(const QString& text) {
    ui.plainTextEdit->setPlainText(text);
}

void MainWindow::stop_writing() {
    if (!writethread)
        return;
    writethread->request_cancel();
    poll_until([&] { return !writethread->isRunning(); }, 5ms);
}

void MainWindow::end_writing_for_good() {
    window_closing = true;
    stop_writing();
}

void MainWindow::end_task_on_quit() {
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
