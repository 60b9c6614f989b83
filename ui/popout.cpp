// The message dialogs' look and buttons (the module is named popout).
#include "ui/popout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const panel_look =
    "#widget { background-color: qlineargradient(spread:reflect, x1:0.244364, y1:0.886364, "
    "x2:1, y2:0, stop:0.505682 rgba(104, 111, 114, 255), stop:1 rgba(252, 250, 252, 255)); "
    "border-radius: 20px; }";
const char* const button_look =
    "border:2px groove gray;border-radius:5px;color: rgb(255, 255, 255);";

QFrame* transparent_frame(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setStyleSheet(QStringLiteral("background: transparent;"));
    return frame;
}

} // namespace

PopoutDialog::PopoutDialog(const QString& text, QSize size) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    resize(size);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QLatin1String(panel_look));
    outer->addWidget(widget);
    auto* inner = new QVBoxLayout(widget);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    frame = transparent_frame(widget, "frame");
    frame_2 = transparent_frame(widget, "frame_2");
    inner->addWidget(frame, 2);
    inner->addWidget(frame_2, 1);
    label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(QFont(QStringLiteral("宋体"), 12));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* label_layout = new QVBoxLayout(frame);
    label_layout->addWidget(label);
}

QPushButton* PopoutDialog::make_button(const QString& text, const char* object_name) {
    auto* button = new QPushButton(text, frame_2);
    button->setObjectName(QLatin1String(object_name));
    button->setFont(QFont(QStringLiteral("宋体"), 12));
    button->setStyleSheet(QLatin1String(button_look));
    return button;
}

Hint::Hint(const QString& text) : PopoutDialog(text, {300, 200}) {
    initUI();
}

void Hint::initUI() {
    pushButton = make_button(QStringLiteral("确定"), "pushButton");
    pushButton->setFixedSize(90, 30);
    auto* row = new QHBoxLayout(frame_2);
    row->addWidget(pushButton, 0, Qt::AlignCenter);
    connect(pushButton, &QPushButton::clicked, this, &Hint::Ok);
}

void Hint::Ok() {
    done(1);
}

CloseWindow::CloseWindow(const QString& text) : PopoutDialog(text, {300, 200}) {
    initUI();
}

void CloseWindow::initUI() {
    pushButton = make_button(QStringLiteral("确定"), "pushButton");
    pushButton->setGeometry(40, 20, 81, 25);
    pushButton_2 = make_button(QStringLiteral("取消"), "pushButton_3");
    pushButton_2->setGeometry(180, 20, 81, 25);
    connect(pushButton, &QPushButton::clicked, this, &CloseWindow::Ok);
    connect(pushButton_2, &QPushButton::clicked, this, &CloseWindow::Cancel);
}

void CloseWindow::Ok() {
    done(1);
}
void CloseWindow::Cancel() {
    done(0);
}

Calibrat::Calibrat() : PopoutDialog(QStringLiteral("进行校准须将机械臂放置校准位置"), {360, 220}) {
    initUI();
}

void Calibrat::initUI() {
    pushButton = make_button(QStringLiteral("开始校准"), "pushButton");
    pushButton->setGeometry(60, 20, 81, 25);
    pushButton_3 = make_button(QStringLiteral("取消"), "pushButton_3");
    pushButton_3->setGeometry(220, 20, 81, 25);
    connect(pushButton, &QPushButton::clicked, this, &Calibrat::ok);
    connect(pushButton_3, &QPushButton::clicked, this, &Calibrat::cancel);
}

void Calibrat::ok() {
    done(1);
}
void Calibrat::cancel() {
    done(0);
}

int run_message_dialog(MessageKind kind, const QString& text) {
    switch (kind) {
    case MessageKind::hint:
        return Hint(text).exec();
    case MessageKind::question:
        return CloseWindow(text).exec();
    case MessageKind::calibration:
        return Calibrat().exec();
    }
    return 0;
}

void install_dialog_presenter() {
    set_message_presenter(run_message_dialog);
}
