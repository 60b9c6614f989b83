#pragma once

#include "glyphs/brush_curve.h"
#include "job/job_state.h"
#include "ui/calibration_part.h"
#include "ui/connection_part.h"
#include "ui/firmware_part.h"
#include "ui/ink_part.h"
#include "ui/job_part.h"
#include "ui/job_settings.h"
#include "ui/preview_part.h"
#include "ui/teach_part.h"
#include "ui/untitled.h"
#include "ui/update_part.h"
#include "ui/window_activity.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <vector>

class DataReceive;
class GlyphTexts;
class CoupletDialog;
struct ChosenSetCheck;
struct SetRequest;
class ToneTable;
class QAction;
class QMenu;
struct TypedCoupletLimits;
struct TypedCoupletCheck;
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
    InkPart& ink() { return *ink_part; }
    JobPart& job() { return *job_part; }
    PreviewPart& preview() { return *preview_part; }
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
    // Writes the taught and set values and the brush curve to their file now.
    void keep_values();

public slots:
    // "自定义对联…": the dialog, and the typed couplet chosen.
    void type_couplet();
    // "从照片校准画笔…": the brush curve measured from a photo of the pattern.
    void brush_from_photo();
    // "检查作品…": the line written last scored from a photo.
    void check_work();

public:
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
    // Greys the controls whose press would be refused now, the reason as tooltip.
    void wire_refusal_look();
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

    JobState job_progress;
    WindowActivity activity;
    DataReceive* datareceivethread = nullptr;
    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<const ToneTable> tone_table; // none: no tone check
    std::shared_ptr<JobSettings> settings_copy = std::make_shared<JobSettings>();
    // Last, so they go before the objects they were given; each part before
    // those it was given a reference into.
    std::unique_ptr<InkPart> ink_part;
    std::unique_ptr<TeachPart> teach_part;
    std::unique_ptr<CalibrationPart> calibration_part;
    std::unique_ptr<FirmwarePart> firmware_part;
    std::unique_ptr<ConnectionPart> connection_part;
    std::unique_ptr<PreviewPart> preview_part;
    std::unique_ptr<JobPart> job_part;
    std::unique_ptr<UpdatePart> update_part;
};
