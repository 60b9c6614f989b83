// The main window: the form, the parts it owns, and the signals that connect them.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "ui/jog_panel.h"
#include "ui/jog_readout.h"
#include "ui/settings_notice.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), glyph_texts(std::make_shared<GlyphTexts>(load_brush_curve(this))) {
    ink_part = std::make_unique<InkPart>();
    ui.setupUi(this);

    ArmState& state = arm_state();
    datareceivethread = new DataReceive(state, this);
    // The stop request is raised at once; the receiver reads it on its next pass.
    connect(this, &MainWindow::stop_thread, datareceivethread, &DataReceive::flag_change,
            Qt::DirectConnection);
    const std::atomic<bool>& link_lost = datareceivethread->stop_request();

    TeachPart::Widgets teach_widgets;
    teach_widgets.down_height_button = ui.pushButton_13;
    teach_widgets.down_height_field = ui.lineEdit;
    teach_widgets.pen_lift_button = ui.pushButton_18;
    teach_widgets.pen_lift_field = ui.lineEdit_3;
    teach_widgets.ink_stone_button = ui.pushButton_20;
    teach_widgets.ink_stone_field = ui.lineEdit_4;
    teach_widgets.spacing_field = ui.lineEdit_2;
    teach_widgets.jog_area = ui.centralwidget;
    teach_part = std::make_unique<TeachPart>(teach_widgets, settings_copy, job_progress, activity,
                                             link_lost);
    // The jog controls and the read-out move down with the picture's lower edge.
    ui.place_below_picture(teach_part->jog_controls());
    ui.place_below_picture(teach_part->arm_readout());
    ui.lineEdit->setText(state.reported_z());
    ui.lineEdit_2->setText(QStringLiteral("150"));
    ui.lineEdit_3->setText(QStringLiteral("20"));
    teach_part->show_ink_stone(state.reported_position());
    kept_values_part = std::make_unique<KeptValuesPart>(
        KeptValuesPart::Widgets{ui.lineEdit, ui.lineEdit_2, ui.lineEdit_3, ui.lineEdit_4},
        glyph_texts);
    connect(kept_values_part.get(), &KeptValuesPart::ink_restored, ink_part.get(),
            &InkPart::restore);
    connect(kept_values_part.get(), &KeptValuesPart::ink_stone_restored, teach_part.get(),
            &TeachPart::show_ink_stone);
    connect(ink_part.get(), &InkPart::figures_accepted, kept_values_part.get(),
            &KeptValuesPart::ink_accepted);
    kept_values_part->restore();
    calibration_part =
        std::make_unique<CalibrationPart>(ui.pushButton_21, job_progress, activity, link_lost);
    firmware_part =
        std::make_unique<FirmwarePart>(ui.action_2, software_update, job_progress, link_lost, this);
    teach_part->keep_job_settings_current();

    connection_part = std::make_unique<ConnectionPart>(
        ConnectionPart::Widgets{ui.comboBox, ui.pushButton_15, ui.pushButton_16},
        *datareceivethread, job_progress, activity);
    connect(connection_part.get(), &ConnectionPart::stop_thread, this, &MainWindow::stop_thread);

    menu_3 = new QMenu(ui.menubar);
    menu_3->setObjectName(QStringLiteral("menu_3"));
    menu_3->setTitle(QStringLiteral("对联"));
    ui.menubar->addAction(menu_3->menuAction());
    CoupletPart::Widgets couplet_widgets;
    for (int i = 0; i < couplet_count; ++i)
        couplet_widgets.couplet_buttons.push_back(ui.couplet_button(i));
    couplet_widgets.stroke_text = ui.plainTextEdit;
    couplet_widgets.couplet_menu = menu_3;
    couplet_part = std::make_unique<CoupletPart>(couplet_widgets, job_progress, activity,
                                                 glyph_texts, settings_copy);
    brush_part = std::make_unique<BrushPart>(menu_3, glyph_texts, job_progress, settings_copy,
                                             ink_part->figures());
    tell_refused_settings(this);
    connect(brush_part.get(), &BrushPart::ink_accepted, ink_part.get(),
            &InkPart::accept_ink_figures);
    connect(brush_part.get(), &BrushPart::curve_accepted, kept_values_part.get(),
            &KeptValuesPart::curve_accepted);

    PreviewPart::Widgets preview_widgets{ui.frame, menu_3, ui.lineEdit_3};
    preview_part = std::make_unique<PreviewPart>(preview_widgets, job_progress, activity,
                                                 glyph_texts, settings_copy, ink_part->figures());
    JobPart::Widgets job_widgets;
    job_widgets.start_button = ui.pushButton_17;
    job_widgets.end_button = ui.pushButton_19;
    job_widgets.stroke_text = ui.plainTextEdit;
    job_widgets.down_height_field = ui.lineEdit;
    job_widgets.spacing_field = ui.lineEdit_2;
    job_widgets.pen_lift_field = ui.lineEdit_3;
    job_widgets.ink_stone_field = ui.lineEdit_4;
    JobPart::Shared shared;
    shared.job = &job_progress;
    shared.activity = &activity;
    shared.texts = glyph_texts;
    shared.settings = settings_copy;
    shared.taught = &teach_part->taught();
    shared.ink = &ink_part->figures();
    shared.link_lost = &link_lost;
    job_part = std::make_unique<JobPart>(job_widgets, shared);

    // The receiver has stopped the arm already; the job ends as end ends it.
    connect(datareceivethread, &DataReceive::yuejie_sig, job_part.get(),
            &JobPart::out_of_bounds_reported, Qt::QueuedConnection);
    // A job that has just finished its line ends before a disconnect closes the port.
    connect(connection_part.get(), &ConnectionPart::disconnecting, job_part.get(),
            &JobPart::stop_writing);
    connect(connection_part.get(), &ConnectionPart::quitting_with_link, job_part.get(),
            &JobPart::end_task_on_quit);
    connect(connection_part.get(), &ConnectionPart::connected_to_arm, preview_part.get(),
            &PreviewPart::offer_continue_after_stall);
    // The picture follows the couplet chosen and the job, and keeps a stalled line.
    PreviewPart* preview = preview_part.get();
    JobPart* job = job_part.get();
    connect(job, &JobPart::line_started, preview, &PreviewPart::follow_job);
    connect(job, &JobPart::line_started, this,
            [this](WriteWord* started) { emit job_started(started); });
    connect(job, &JobPart::paused, preview, &PreviewPart::set_paused);
    connect(job, &JobPart::line_stalled, preview, &PreviewPart::line_stalled);
    connect(job, &JobPart::line_done, preview, &PreviewPart::line_done);
    connect(job, &JobPart::end_begun, preview, &PreviewPart::end_begun);
    connect(job, &JobPart::stall_dropped, preview, &PreviewPart::forget_stall);
    connect(job, &JobPart::end_done, preview, &PreviewPart::end_done);
    connect(job, &JobPart::continue_asked, preview, &PreviewPart::continue_after_stall);
    connect(preview, &PreviewPart::continue_from, job, &JobPart::continue_line);
    // What a start takes over counts as taught.
    connect(job, &JobPart::ink_stone_taught, teach_part.get(), &TeachPart::show_ink_stone);
    connect(job, &JobPart::down_height_confirmed, teach_part.get(), &TeachPart::take_down_height);
    // The couplet chosen is the one the job writes, the picture shows and the
    // work check scores.
    CoupletPart* couplets = couplet_part.get();
    connect(couplets, &CoupletPart::couplet_chosen, job, &JobPart::couplet_chosen);
    connect(couplets, &CoupletPart::couplet_chosen, preview, &PreviewPart::couplet_chosen);
    connect(couplets, &CoupletPart::couplet_chosen, brush_part.get(), &BrushPart::couplet_chosen);
    connect(couplets, &CoupletPart::start_asked, job, &JobPart::startwrite);
    connect(brush_part->brush_test_action(), &QAction::triggered, couplets,
            &CoupletPart::write_brush_test);
    // The picture draws with the brush accepted.
    connect(brush_part.get(), &BrushPart::curve_accepted, preview, &PreviewPart::show_next_line);

    orders_part = std::make_unique<OrdersPart>(menu_3, *this,
                                               [this] { return couplet_part->couplet_limits(); });
    update_part = std::make_unique<UpdatePart>(ui.action, software_update);
    wire_refusal_look();
}

MainWindow::~MainWindow() {
    kept_values_part->keep_values();
    // No worker may outlive the window that owns it.
    job_part->end_writing_for_good();
    calibration_part->stop_calibration();
    // The receiver must not outlive the window that owns it; a message it
    // raised just now is still served meanwhile.
    connection_part->stop_receiver();
}

QTimer& MainWindow::startup_listing_timer() {
    return connection_part->startup_listing_timer();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool quit = false;
    run_guarded([&] {
        quit = ask_question(job_progress.task_in_progress()
                                ? QStringLiteral("正在写字，退出将结束任务，确定退出吗?")
                                : QStringLiteral("确定退出软件吗?"));
        if (!quit)
            return;
        // No job may outlive the port it writes to.
        job_part->end_writing_for_good();
        // A calibration run ends first, so its closing phase still reaches the arm.
        calibration_part->stop_calibration();
        connection_part->release_on_quit();
    });
    if (quit)
        event->accept();
    else
        event->ignore();
}

void MainWindow::drop_stall() {
    preview_part->forget_stall();
}

void MainWindow::offer_stall_point(JobLine line, int character, double table_position,
                                   const QString& text) {
    if (job_part->replay_stall(line, character))
        preview_part->offer_stall_point(line, character, table_position, text);
}
