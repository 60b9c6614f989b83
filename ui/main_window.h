#pragma once

#include "glyphs/brush_curve.h"
#include "glyphs/couplet_table.h"
#include "job/job_state.h"
#include "job/write_word.h"
#include "planning/dip_plan.h"
#include "ui/calibration_part.h"
#include "ui/connection_part.h"
#include "ui/firmware_part.h"
#include "ui/job_settings.h"
#include "ui/teach_part.h"
#include "ui/untitled.h"
#include "ui/update_part.h"
#include "ui/window_activity.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Calibration;
struct StartSequence;
enum class LinkState;
enum class WaitEnd;
class DataReceive;
class GlyphTexts;
class CoupletDialog;
struct ChosenSet;
struct ChosenSetCheck;
struct SetRequest;
class ToneTable;
class QMenu;
class JogPanel;
class JogReadout;
struct TypedCoupletLimits;
struct TypedCoupletCheck;
class WritingView;
class QAction;
class OrdersRunner;
class OrdersWindow;

// The controller's one window: it holds the form and the parts, each of one
// concern, and connects the parts' signals; the machine state lives in
// ArmState, never in widgets.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The form's widgets, under their object names.
    Ui_MainWindow& form() { return ui; }
    const Ui_MainWindow& form() const { return ui; }
    // Where the software and firmware checks find the version service, and the updater.
    SoftwareUpdateSetup software_update;
    // The parts.
    ConnectionPart& connection() { return *connection_part; }
    TeachPart& teach() { return *teach_part; }
    CalibrationPart& calibration() { return *calibration_part; }
    UpdatePart& updates() { return *update_part; }
    FirmwarePart& firmware() { return *firmware_part; }
    // The timer of the start-up software check.
    QTimer& update_check_timer() { return update_part->startup_check_timer(); }
    // The timer of the start-up port listing (tests check its period and shorten it).
    QTimer& startup_listing_timer();

    // The receiver of the window's lifetime.
    DataReceive* receiver() const { return datareceivethread; }
    // The copies of the down-height and spacing fields that a writing job reads.
    std::shared_ptr<const JobSettings> job_settings() const { return settings_copy; }
    // The writing job started last, if any.
    WriteWord* writing_job() const { return writethread; }
    // Where the couplet's writing stands; events are applied on the GUI thread.
    JobState& job_state() { return job_progress; }
    const JobState& job_state() const { return job_progress; }
    // Where the window and its jobs get every glyph's stroke text.
    std::shared_ptr<GlyphTexts> glyph_source() const { return glyph_texts; }

    // The menu "对联" and its "自定义对联…".
    QMenu* menu_3 = nullptr;
    QAction* action_3 = nullptr;
    // "画笔测试" in that menu.
    QAction* action_brush_test = nullptr;
    // "从照片校准画笔…" and "检查作品…" after it.
    QAction* action_brush_photo = nullptr;
    QAction* action_check_work = nullptr;
    // Another brush curve, used from the next character on and kept across restarts.
    void accept_brush_curve(const BrushCurve& curve);
    // Ink figures accepted from a photo: the dips planned by them from the next start
    // on, kept across restarts; and those in use (none: a dip before every character).
    void accept_ink_figures(const InkFigures& figures);
    const std::optional<InkFigures>& ink_figures_in_use() const { return ink_figures; }
    // Writes the taught and set values and the brush curve to their file now.
    void keep_values();
    // The picture frame's view of the line, and the 对联 menu's continue entry.
    WritingView* writing_view_widget() const { return writing_view; }
    QAction* continue_action() const { return action_continue; }

    // Bound of the start sequence's wait for the arm at zero.
    static constexpr std::chrono::seconds start_zero_bound{30};
    // The pause between the sliding table's enable off and on at a start from rest.
    static constexpr std::chrono::seconds enable_cycle_pause{1};
    // The fixed pauses of the start and of every new job (tests that do not measure them drop
    // them).
    std::chrono::milliseconds enable_pause_at_start = enable_cycle_pause;
    std::chrono::milliseconds job_pause_before_writing = WriteWord::pause_before_writing;

public slots:
    void startwrite();
    void endwrite();
    void changebutton();
    void writeinfo_to_plaintext(const QString& text);
    // "自定义对联…": the dialog, and the typed couplet chosen.
    void type_couplet();
    // "画笔测试": writes the brush's test pattern.
    void brush_test();
    // "从照片校准画笔…": the brush curve measured from a photo of the pattern.
    void brush_from_photo();
    // "检查作品…": the line written last scored from a photo.
    void check_work();
    // Goes on with a stalled line from the character where it stopped, after confirmation.
    void continue_after_stall();

public:
    // Chooses a couplet by its glyph ids, the first `upper_length` its upper
    // line (the couplet buttons; a typed couplet, which releases them). True
    // when the choice was made; a choice refused or deferred leaves the last one.
    bool get_couplet(const std::vector<int>& ids, int upper_length = upper_line_length,
                     bool typed = false);

    // The orders: where their journal lies (set before the event loop runs),
    // the runner that writes them, and their window ("订单…").
    QString orders_journal = QStringLiteral("orders/orders.journal");
    OrdersRunner& orders();
    OrdersWindow* show_orders_window();
    QAction* action_orders = nullptr;
    // What a typed couplet or an order is checked against now.
    TypedCoupletLimits couplet_limits() const;
    // A line left unfinished (by a crash) is offered to go on at `character`,
    // as a stalled line is: "从中断处继续" and, once connected, its question.
    // The stalled line is not offered to go on (its order went to another arm).
    void drop_stall();
    void offer_stall_point(JobLine line, int character, double table_position, const QString& text);
    // An order's whole set chosen as the couplet dialog's "确定" chooses it
    // (order_set_controls.cpp): each line the job writes, as characters; or
    // the refusal, with nothing chosen.
    struct ChosenOrderSet {
        std::vector<QString> lines;
        QString refusal;
    };
    ChosenOrderSet choose_order_set(const SetRequest& request);

signals:
    void stop_thread();
    // A writing job is about to start (its signals can be connected now).
    void job_started(WriteWord* job);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui_MainWindow ui;
    // Wires the couplet, start and end buttons and the out-of-bounds report.
    void wire_job_controls();
    // Greys the controls whose press would be refused now, the reason as tooltip.
    void wire_refusal_look();
    // A line from its start, or continued: the job with its start sequence
    // (devices, enable cycle, zero), which runs on the job's thread.
    void begin_line();
    void start_job(const std::vector<int>& line, const std::atomic<bool>& link_lost,
                   int first_character, const StartSequence& sequence);
    // The job's start sequence gave up (`cause` a JobEnd).
    void start_refused(WriteWord* job, int cause);
    // The receiver reported a path out of bounds and stopped the arm.
    void out_of_bounds_reported();
    // End: the stop (unless sent already), the job's end, finish, the arm and
    // the table home; the table's once it stands when it was on its way.
    void end_line(bool stopped_already);
    // A press while a start or end is under way runs after it; true when deferred.
    bool defer_while_busy(std::function<void()> press);
    // The start button as a line runs ("暂停") or stands ("开始").
    void show_start_button(bool running);
    // The four setting fields: read only from a start until end.
    void lock_job_fields(bool locked);
    // Before a line starts, nothing moved yet: the refusals and the operator's
    // confirmations of the line's settings, and a typed ink stone taken over.
    bool line_may_start();
    // No point of the line, and no point of the brush curve, passes the depth
    // bound; else the operator is told which and how deep.
    bool line_depths_pass(const std::vector<int>& line);
    // Cancels the writing job, if one runs, and waits, serving messages, until it has ended.
    void stop_writing();
    // Quitting: no job may start or outlive the window from now on.
    void end_writing_for_good();
    // Adds the menu "对联" and wires "自定义对联…".
    void wire_typed_couplet_controls();
    // Adds "画笔测试" to it.
    void wire_brush_controls();
    // Adds "订单…" to it; a journal left by a crash is offered to go on.
    void wire_orders_controls();
    void resume_orders();
    OrdersRunner* orders_runner = nullptr;
    OrdersWindow* orders_window = nullptr;
    // The brush curve of settings.ini; the default, and a message once the window
    // runs, when that curve cannot be used.
    BrushCurve load_brush_curve();
    // Names the settings of settings.ini that were refused, once the window runs.
    void tell_refused_settings();

    // The brush's ink (ink_controls.cpp): the figures of settings.ini, none (a dip
    // per character) and a message once the window runs when they cannot be used;
    // the dip plan of a line of glyphs; and the question, before the start, when a
    // stroke of the line is longer than a full load writes.
    std::optional<InkFigures> load_ink_figures();
    DipPlan dip_plan_of(const std::vector<int>& glyphs);
    bool long_strokes_accepted(const std::vector<int>& glyphs);
    // Adds "从照片校准画笔…" after "画笔测试".
    void wire_brush_photo_controls();
    // The values kept at the last run, back in their fields; and their keeping
    // on every change from now on.
    void restore_kept_values();
    QTimer keep_values_timer;
    QStringList kept_brush_points; // the curve accepted from a photo or typed widths; empty: none
    // What a typed couplet is checked against now.
    TypedCoupletLimits typed_couplet_limits() const;
    // A typed couplet that passed its checks, refused when a record of its
    // characters cannot be read, the characters named.
    TypedCoupletCheck refuse_damaged_glyphs(TypedCoupletCheck check) const;
    // The rest of a set in the couplet dialog: laid out and its characters made
    // (couplet_set_controls.cpp); a chosen set is written as two lines.
    void offer_set_in(CoupletDialog& dialog);
    ChosenSetCheck check_set(const SetRequest& request);
    // False when the choice was refused or deferred.
    bool choose_set(const ChosenSet& set);
    // No couplet button stays held down.
    void release_couplet_buttons();
    // Quitting with a task under way: the arm stops and goes home as on end.
    void end_task_on_quit();
    // A couplet button pressed: the choice, then the highlight on the chosen couplet.
    void couplet_pressed(int index);
    // Holds down the button of the chosen couplet, or none when the choice had none.
    void show_couplet_highlight();

    // The picture frame and continuing after a stall (preview_controls.cpp).
    struct StallPoint {
        int character = 0;         // the first character not written whole
        double table_position = 0; // where it lies on the sliding table
        QString line_name;
        QString text;
        double spent_seconds = 0; // the line's working time until it stopped
    };
    void setup_writing_view();
    void show_next_line();
    void follow_job(WriteWord* job);
    // The job stopped at `character` (`cause` a JobEnd): the line stalls there.
    void line_stalled(WriteWord* job, int character, int cause);
    // Where the line shown stands at `character`, for continuing from it.
    StallPoint stall_point_at(int character) const;
    // End is through: the upper line next, a line ended mid-way kept for continuing.
    void end_done(const std::optional<StallPoint>& kept);
    void forget_stall();
    void offer_continue_after_stall();
    WritingView* writing_view = nullptr;
    QAction* action_continue = nullptr;
    std::optional<StallPoint> stall;
    std::optional<int> resume_character;
    // The working time of the line before it stopped, for the line continued.
    double resume_spent_seconds = 0;
    double line_time_before = 0;

    bool start_btn = false;
    JobState job_progress;
    DataReceive* datareceivethread = nullptr;
    WriteWord* writethread = nullptr;
    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<const ToneTable> tone_table; // none: no tone check
    std::optional<InkFigures> ink_figures;       // none: a dip before every character
    std::optional<InkSetting> kept_ink;          // accepted from a photo, kept across restarts
    // Length of the chosen couplet's upper line.
    int chosen_upper_length = upper_line_length;
    WindowActivity activity;
    bool window_closing = false;
    int highlighted_couplet = -1; // the button of the chosen couplet; -1: none
    std::deque<std::function<void()>> deferred_presses;
    std::shared_ptr<JobSettings> settings_copy = std::make_shared<JobSettings>();
    // Last, so they go before the objects they were given.
    std::unique_ptr<ConnectionPart> connection_part;
    std::unique_ptr<TeachPart> teach_part;
    std::unique_ptr<CalibrationPart> calibration_part;
    std::unique_ptr<FirmwarePart> firmware_part;
    std::unique_ptr<UpdatePart> update_part;
};
