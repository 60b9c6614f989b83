#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/serial_port.h"
#include "ui/connection_part.h"
#include "ui/jog_panel.h"
#include "ui/jog_readout.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), glyph_texts(std::make_shared<GlyphTexts>(load_brush_curve())),
      ink_figures(load_ink_figures()) {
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
    restore_kept_values();
    calibration_part =
        std::make_unique<CalibrationPart>(ui.pushButton_21, job_progress, activity, link_lost);
    firmware_part =
        std::make_unique<FirmwarePart>(ui.action_2, software_update, job_progress, link_lost, this);
    teach_part->keep_job_settings_current();

    connection_part = std::make_unique<ConnectionPart>(
        ConnectionPart::Widgets{ui.comboBox, ui.pushButton_15, ui.pushButton_16},
        *datareceivethread, job_progress, activity);
    connect(connection_part.get(), &ConnectionPart::stop_thread, this, &MainWindow::stop_thread);
    connect(connection_part.get(), &ConnectionPart::disconnecting, this, &MainWindow::stop_writing);
    connect(connection_part.get(), &ConnectionPart::connected_to_arm, this,
            &MainWindow::offer_continue_after_stall);
    connect(connection_part.get(), &ConnectionPart::quitting_with_link, this,
            &MainWindow::end_task_on_quit);
    wire_job_controls();

    for (int i = 0; i < couplet_count; ++i) {
        ui.couplet_button(i)->setCheckable(true);
        ui.couplet_button(i)->setAutoExclusive(true);
    }

    wire_typed_couplet_controls();
    wire_brush_controls();
    tell_refused_settings();
    wire_brush_photo_controls();
    setup_writing_view();
    wire_orders_controls();
    update_part = std::make_unique<UpdatePart>(ui.action, software_update);
    wire_refusal_look();
}

MainWindow::~MainWindow() {
    keep_values();
    // No worker may outlive the window that owns it.
    end_writing_for_good();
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
        end_writing_for_good();
        // A calibration run ends first, so its closing phase still reaches the arm.
        calibration_part->stop_calibration();
        connection_part->release_on_quit();
    });
    if (quit)
        event->accept();
    else
        event->ignore();
}
