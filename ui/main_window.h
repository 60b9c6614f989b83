#pragma once

#include "job/job_state.h"
#include "ui/brush_part.h"
#include "ui/calibration_part.h"
#include "ui/connection_part.h"
#include "ui/couplet_part.h"
#include "ui/firmware_part.h"
#include "ui/ink_part.h"
#include "ui/job_part.h"
#include "ui/job_settings.h"
#include "ui/kept_values_part.h"
#include "ui/orders_part.h"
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
class QMenu;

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
    BrushPart& brush() { return *brush_part; }
    CoupletPart& couplets() { return *couplet_part; }
    JobPart& job() { return *job_part; }
    PreviewPart& preview() { return *preview_part; }
    OrdersPart& orders() { return *orders_part; }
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

    // The menu "对联", where the parts add their entries.
    QMenu* menu_3 = nullptr;

    // What the orders runner writes through, as the operator would.
    // What a typed couplet or an order is checked against now.
    TypedCoupletLimits couplet_limits() const { return couplet_part->couplet_limits(); }
    // A line left unfinished (by a crash) is offered to go on at `character`,
    // as a stalled line is: "从中断处继续" and, once connected, its question.
    // The stalled line is not offered to go on (its order went to another arm).
    void drop_stall();
    void offer_stall_point(JobLine line, int character, double table_position, const QString& text);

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
    JobState job_progress;
    WindowActivity activity;
    DataReceive* datareceivethread = nullptr;
    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<JobSettings> settings_copy = std::make_shared<JobSettings>();
    // Last, so they go before the objects they were given; each part before
    // those it was given a reference into.
    std::unique_ptr<InkPart> ink_part;
    std::unique_ptr<TeachPart> teach_part;
    std::unique_ptr<KeptValuesPart> kept_values_part;
    std::unique_ptr<CalibrationPart> calibration_part;
    std::unique_ptr<FirmwarePart> firmware_part;
    std::unique_ptr<ConnectionPart> connection_part;
    std::unique_ptr<CoupletPart> couplet_part;
    std::unique_ptr<BrushPart> brush_part;
    std::unique_ptr<PreviewPart> preview_part;
    std::unique_ptr<JobPart> job_part;
    std::unique_ptr<OrdersPart> orders_part;
    std::unique_ptr<UpdatePart> update_part;
};
