#include "ui/main_window.h"

#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "ui/serial_ports.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), list_ports(available_serial_ports),
      glyph_texts(std::make_shared<GlyphTexts>(load_brush_curve())),
      ink_figures(load_ink_figures()) {
    setupUi(this);

    ArmState& state = arm_state();
    lineEdit->setText(state.reported_z());
    lineEdit_2->setText(QStringLiteral("150"));
    lineEdit_3->setText(QStringLiteral("20"));
    show_ink_stone(state.reported_position());
    restore_kept_values();

    connect(pushButton_15, &QPushButton::clicked, this, &MainWindow::refresh);
    connect(pushButton_16, &QPushButton::clicked, this, &MainWindow::connect_port);
    connect(pushButton_13, &QPushButton::clicked, this, &MainWindow::set_down_height);
    connect(pushButton_18, &QPushButton::clicked, this, &MainWindow::set_pen_height);
    connect(pushButton_20, &QPushButton::clicked, this, &MainWindow::set_lnkstone_position);
    connect(pushButton_21, &QPushButton::clicked, this, &MainWindow::calibration);
    connect(action_2, &QAction::triggered, this, &MainWindow::check_firmware);
    keep_job_settings_current();

    datareceivethread = new DataReceive(state, this);
    // The stop request is raised at once; the receiver reads it on its next pass.
    connect(this, &MainWindow::stop_thread, datareceivethread, &DataReceive::flag_change,
            Qt::DirectConnection);
    connect(datareceivethread, &DataReceive::error_sig, this, &MainWindow::link_lost,
            Qt::QueuedConnection);
    wire_job_controls();
    wire_jog_controls();

    for (int i = 0; i < couplet_count; ++i) {
        couplet_button(i)->setCheckable(true);
        couplet_button(i)->setAutoExclusive(true);
    }

    wire_typed_couplet_controls();
    wire_brush_controls();
    tell_refused_settings();
    wire_brush_photo_controls();
    setup_writing_view();
    wire_orders_controls();
    connect(action, &QAction::triggered, this, &MainWindow::check_soft);
    connect(&timer, &QTimer::timeout, this, &MainWindow::check_update);
    timer.start(1000);
    connect(&timer2, &QTimer::timeout, this, &MainWindow::refresh);
    timer2.start(1500);
}

MainWindow::~MainWindow() {
    keep_values();
    // No worker may outlive the window that owns it.
    end_writing_for_good();
    stop_calibration();
    // The receiver must not outlive the window that owns it; a message it
    // raised just now is still served meanwhile.
    stop_receiver();
}
