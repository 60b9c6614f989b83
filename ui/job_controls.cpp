// Job control of the main window: choosing a couplet, start with its start
// sequence, pause and resume, end, and what the writing job reports back.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/motion_waits.h"
#include "ui/writing_view.h"
#include "writing/couplet_table.h"
#include "writing/glyph_texts.h"
#include "writing/line_checks.h"
#include "writing/stroke_file.h"
#include "writing/write_word.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr int devices_reply_checks = 50; // about 5 s
constexpr std::chrono::milliseconds devices_reply_period{100};

} // namespace

void MainWindow::wire_job_controls() {
    for (int i = 0; i < couplet_count; ++i) {
        connect(couplet_button(i), &QPushButton::clicked, this, [this, i] { couplet_pressed(i); });
    }
    connect(pushButton_17, &QPushButton::clicked, this, &MainWindow::startwrite);
    connect(pushButton_19, &QPushButton::clicked, this, &MainWindow::endwrite);
    // An out-of-bounds report ends the job as the end button does.
    connect(datareceivethread, &DataReceive::yuejie_sig, this, &MainWindow::endwrite,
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

// Off, a second, on: the table starts a couplet from rest.
void cycle_sliding_table_enable(std::chrono::milliseconds pause) {
    sliding_table_enable(TableEnable::off);
    pause_for(pause);
    sliding_table_enable(TableEnable::on);
}

} // namespace

bool MainWindow::defer_while_busy(std::function<void()> press) {
    if (!job_control_busy)
        return false;
    deferred_presses.push_back(std::move(press));
    return true;
}

void MainWindow::show_start_button(bool running) {
    start_btn = running;
    pushButton_17->setText(running ? QStringLiteral("暂停") : QStringLiteral("开始"));
}

void MainWindow::lock_job_fields(bool locked) {
    // Greyed by the form's look; the tooltip says why and until when.
    for (QLineEdit* field : {lineEdit, lineEdit_2, lineEdit_3, lineEdit_4}) {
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
        if (job_progress.task_in_progress() || !job_progress.apply(JobEvent::choose)) {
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
        plainTextEdit->setPlainText(glyph_texts->text(ids.front()));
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
        QPushButton* button = couplet_button(i);
        // An exclusive button can be released only while it is not exclusive.
        button->setAutoExclusive(false);
        button->setChecked(i == highlighted_couplet);
        button->setAutoExclusive(true);
    }
}

void MainWindow::startwrite() {
    if (defer_while_busy([this] { startwrite(); }))
        return;
    const JobControlScope scope(job_control_busy, deferred_presses);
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
        const JobPhase phase = job_progress.phase();
        if (phase == JobPhase::writing || phase == JobPhase::pausing) {
            if (state.sliding_table_flag) {
                show_hint(QStringLiteral("滑动台运动中无法暂停"));
                return;
            }
            job_progress.apply(JobEvent::pause);
            show_start_button(false);
            set_control_signal(ControlSignal::pause);
            job_progress.apply(JobEvent::paused);
            writing_view->set_paused(true);
            return;
        }
        if (phase == JobPhase::starting || phase == JobPhase::ending)
            return;
        // A line broken off goes on from where it stopped, once the operator agrees.
        if (phase == JobPhase::stalled && !resume_character) {
            continue_after_stall();
            return;
        }
        // A limp arm must not write: calibration ends with its stiffness given back.
        if (calibration_running()) {
            show_hint(QStringLiteral("正在校准中"));
            return;
        }
        if (phase != JobPhase::paused && !line_may_start())
            return;
        run_start_sequence();
    });
}

void MainWindow::run_start_sequence() {
    ArmState& state = arm_state();
    const std::atomic<bool>& link_lost = datareceivethread->stop_request();
    // Going on after a stall starts as from rest, at the character where it stopped.
    const std::optional<int> resuming = std::exchange(resume_character, std::nullopt);
    const JobPhase before = job_progress.phase();
    const bool resume_pause = before == JobPhase::paused;
    if (!resume_pause && !job_progress.apply(resuming ? JobEvent::continue_line : JobEvent::start))
        return;
    if (!sliding_table_attached(link_lost)) {
        if (!resume_pause)
            job_progress.apply(JobEvent::start_refused);
        return;
    }
    if (before == JobPhase::upper_next || resuming)
        cycle_sliding_table_enable(enable_pause_at_start);
    show_start_button(true);
    lock_job_fields(true);
    state.yuejie_flag = false;
    if (resume_pause) {
        set_control_signal(ControlSignal::resume);
        job_progress.apply(JobEvent::resume);
        writing_view->set_paused(false);
        return;
    }
    const std::vector<int> line = next_line_of(
        state.chose_couplet(), job_progress.line() == JobLine::upper, chosen_upper_length);

    // The table may still stand where the line stopped.
    if (resuming)
        sliding_table_move_to_zero();
    const WaitEnd zero_end = move_zero_for_start(link_lost);
    if (zero_end != WaitEnd::done || window_closing) {
        // Back to where the press found the couplet: no job, the button at start.
        show_start_button(false);
        lock_job_fields(false);
        job_progress.apply(JobEvent::start_refused);
        report_not_started(zero_end);
        return;
    }
    start_job(line, link_lost, resuming.value_or(0));
}

bool MainWindow::sliding_table_attached(const std::atomic<bool>& link_lost) {
    ArmState& state = arm_state();
    get_enclosure();
    WaitStops devices;
    devices.link_lost = &link_lost;
    limit_checks(devices, devices_reply_checks, devices_reply_period);
    // A list kept from an earlier reply ends the wait at once.
    if (poll_until([&] { return !state.id_list().empty(); }, devices_reply_period, devices) ==
        WaitEnd::link_lost) {
        log_info(QStringLiteral("the link was lost while waiting for the devices; not started"));
        return false;
    }
    const std::vector<int> ids = state.id_list();
    if (std::find(ids.begin(), ids.end(), sliding_table_id) == ids.end()) {
        show_hint(QStringLiteral("没有检查到滑动台"));
        state.set_id_list({});
        return false;
    }
    return true;
}

WaitEnd MainWindow::move_zero_for_start(const std::atomic<bool>& link_lost) {
    WaitStops zero;
    zero.link_lost = &link_lost;
    zero.deadline = WaitDeadline(start_zero_bound);
    return move_zero_and_wait(zero);
}

void MainWindow::report_not_started(WaitEnd zero_end) {
    if (window_closing) {
        log_info(QStringLiteral("the window closes; the line is not started"));
    } else if (zero_end == WaitEnd::link_lost) {
        log_info(QStringLiteral("the link was lost on the way to zero; the line is not started"));
    } else {
        log_info(QStringLiteral("the arm did not reach zero within %1 s; the line is not started")
                     .arg(start_zero_bound.count()));
        show_hint(QStringLiteral("机械臂未回到零点"));
    }
}

void MainWindow::start_job(const std::vector<int>& line, const std::atomic<bool>& link_lost,
                           int first_character) {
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
    writethread->set_pause_before_writing(job_pause_before_writing);
    writethread->set_first_character(first_character);
    writethread->set_dip_plan(dip_plan_of(line));
    follow_job(writethread);
    connect(writethread, &WriteWord::write_info, this, &MainWindow::writeinfo_to_plaintext);
    connect(writethread, &WriteWord::task_over, this, &MainWindow::changebutton);
    job_progress.apply(JobEvent::started);
    writethread->start();
}

void MainWindow::endwrite() {
    if (defer_while_busy([this] { endwrite(); }))
        return;
    const JobControlScope scope(job_control_busy, deferred_presses);
    run_guarded([&] {
        ArmState& state = arm_state();
        if (state.sliding_table_flag) {
            show_hint(QStringLiteral("滑动台运动中无法结束"));
            return;
        }
        if (!state.ping_flag) {
            show_hint(QStringLiteral("请先连接机械臂"));
            return;
        }
        // End's return to zero would move the arm in the middle of its calibration.
        if (calibration_running()) {
            show_hint(QStringLiteral("正在校准中"));
            return;
        }
        const bool in_progress = job_progress.task_in_progress();
        const int character = writethread ? writethread->first_unwritten() : 0;
        // The job has ended before end's own commands go out, so none of its
        // commands follows them.
        stop_writing();
        job_progress.apply(JobEvent::end, character);
        if (in_progress)
            set_control_signal(ControlSignal::stop);
        set_control_signal(ControlSignal::finish);
        job_progress.apply(JobEvent::ended);
        show_start_button(false);
        lock_job_fields(false);
        const std::vector<int> chosen = state.chose_couplet();
        if (chosen.empty())
            fail(QStringLiteral("end with no couplet chosen; the arm and the table stay"));
        plainTextEdit->setPlainText(glyph_texts->text(chosen.front()));
        forget_stall();
        show_next_line();
        move_zero();
        sliding_table_move_to_zero();
    });
}

void MainWindow::changebutton() {
    job_progress.apply(JobEvent::line_done);
    show_start_button(false);
    writing_view->line_finished();
    show_next_line();
}

void MainWindow::writeinfo_to_plaintext(const QString& text) {
    plainTextEdit->setPlainText(text);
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
    move_zero();
    sliding_table_move_to_zero();
}
