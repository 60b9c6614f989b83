// Builds the main window's form (Ui_MainWindow), named after the form file it
// stands for.
#include "ui/untitled.h"

#include "glyphs/couplet_table.h"
#include "ui/form_looks.h"
#include "ui/growth_layout.h"
#include "ui/version_title.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Dark red text on the green, which the form's light red could not be read on;
// a border of its own, so the style draws no checker pattern under the
// selected button's text, which shows light on dark green instead. Refused
// (a task under way), the same in greys; the chosen couplet stays marked.
const char* const couplet_look =
    "QPushButton { background-color: qlineargradient(spread:pad, x1:0.321655, y1:0.176, "
    "x2:0.333, y2:0.949, stop:0.310734 rgba(145, 215, 0, 255), stop:0.887006 rgba(255, 255, "
    "255, 255)); color: rgb(140, 20, 0); border: 1px solid rgb(90, 120, 40); }"
    "QPushButton:checked { background-color: rgb(50, 100, 0); color: rgb(255, 255, 255); "
    "border: 2px solid rgb(253, 255, 98); }"
    "QPushButton[refused=\"true\"] { background-color: qlineargradient(spread:pad, "
    "x1:0.321655, y1:0.176, x2:0.333, y2:0.949, stop:0.310734 rgba(170, 176, 160, 255), "
    "stop:0.887006 rgba(236, 236, 236, 255)); color: rgb(110, 100, 98); border: 1px solid "
    "rgb(130, 130, 125); }"
    "QPushButton:checked[refused=\"true\"] { background-color: rgb(85, 95, 78); color: "
    "rgb(230, 230, 230); border: 2px solid rgb(200, 200, 150); }";
const char* const title_look = "color: rgb(253, 255, 98);";
// Read-only from a start until end: greyed, so the operator sees it.
const char* const field_look =
    "QLineEdit { background-color: rgb(255, 255, 255); }"
    "QLineEdit:read-only { background-color: rgb(200, 200, 200); color: rgb(90, 90, 90); }";

QFont font_of(const char* family, int points) {
    return QFont(QString::fromUtf8(family), points);
}

QPushButton* command_button(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(font_of("黑体", 11));
    button->setStyleSheet(QLatin1String(command_look));
    return button;
}

QLabel* title_label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font_of("黑体", 14));
    label->setStyleSheet(QLatin1String(title_look));
    return label;
}

QLineEdit* field(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(font_of("宋体", 10));
    edit->setStyleSheet(QLatin1String(field_look));
    return edit;
}

QFrame* separator(QWidget* parent, const char* name) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow* MainWindow) {
    MainWindow->setObjectName(QStringLiteral("MainWindow"));
    // The form's size is the least the window takes; it may grow from there.
    MainWindow->setMinimumSize(default_size());
    MainWindow->resize(default_size());
    // Widgets that set no background of their own take the window's grey; the
    // menu's drop-down is one of them.
    MainWindow->setStyleSheet(
        QStringLiteral("QMainWindow, QMenuBar, QMenu, QStatusBar, QLabel, QFrame "
                       "{ background-color: rgb(127, 127, 127); }"));
    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    form_layout = new GrowthLayout(centralwidget, default_size());
    // The picture grows with the window; what stands right of it or below it moves along.
    const EdgeFollow stays = EdgeFollow::none();
    const EdgeFollow right_of_picture = EdgeFollow::move(true, false);
    const EdgeFollow below_right = EdgeFollow::move(true, true);

    comboBox = new QComboBox(centralwidget);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    form_layout->place(comboBox, {20, 10, 201, 31}, stays);
    comboBox->setFont(font_of("宋体", 12));
    // A plain list view as pop-up, so the colours apply to the list too.
    comboBox->setView(new QListView(comboBox));
    comboBox->setStyleSheet(QStringLiteral(
        "QComboBox { background-color: rgb(90, 90, 90); color: rgb(255, 255, 255); "
        "border-radius: 5px; selection-background-color: rgb(125, 125, 125); }"
        "QComboBox QAbstractItemView { background-color: rgb(90, 90, 90); color: rgb(255, 255, "
        "255); selection-background-color: rgb(125, 125, 125); }"));

    pushButton_15 = command_button(centralwidget, "pushButton_15");
    form_layout->place(pushButton_15, {250, 10, 91, 31}, stays);
    pushButton_16 = command_button(centralwidget, "pushButton_16");
    form_layout->place(pushButton_16, {370, 10, 91, 31}, stays);
    pushButton_17 = command_button(centralwidget, "pushButton_17");
    form_layout->place(pushButton_17, {480, 10, 91, 31}, stays);
    pushButton_19 = command_button(centralwidget, "pushButton_19");
    form_layout->place(pushButton_19, {590, 10, 91, 31}, stays);
    pushButton_21 = command_button(centralwidget, "pushButton_21");
    form_layout->place(pushButton_21, {710, 10, 91, 31}, stays);

    label = title_label(centralwidget, "label");
    form_layout->place(label, {80, 70, 91, 21}, stays);
    label_3 = title_label(centralwidget, "label_3");
    label_3->setAlignment(Qt::AlignCenter);
    label_3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    // The picture's title stays over the picture's middle.
    form_layout->place(label_3, {400, 70, 91, 21}, {0.5, 0, 0.5, 0});
    label_2 = title_label(centralwidget, "label_2");
    form_layout->place(label_2, {810, 70, 81, 21}, right_of_picture);

    line = separator(centralwidget, "line");
    form_layout->place(line, {210, 80, 16, 521}, {0, 0, 0, 1});
    line_2 = separator(centralwidget, "line_2");
    form_layout->place(line_2, {690, 80, 16, 521}, {1, 0, 1, 1});

    widget = new QWidget(centralwidget);
    widget->setObjectName(QStringLiteral("widget"));
    form_layout->place(widget, {20, 100, 191, 461}, stays);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(QStringLiteral("#widget { background-color: rgb(187, 139, 98); }"));
    auto* couplet_layout = new QVBoxLayout(widget);
    couplet_layout->setContentsMargins(0, 0, 0, 0);
    QPushButton** couplet_buttons[] = {&pushButton,   &pushButton_2, &pushButton_3, &pushButton_4,
                                       &pushButton_5, &pushButton_6, &pushButton_7, &pushButton_8,
                                       &pushButton_9, &pushButton_10};
    for (int i = 0; i < couplet_count; ++i) {
        auto* button = new QPushButton(widget);
        button->setObjectName(i == 0 ? QStringLiteral("pushButton")
                                     : QStringLiteral("pushButton_%1").arg(i + 1));
        button->setFont(font_of("黑体", 12));
        button->setStyleSheet(QLatin1String(couplet_look));
        couplet_layout->addWidget(button);
        *couplet_buttons[i] = button;
    }

    frame = new QFrame(centralwidget);
    frame->setObjectName(QStringLiteral("frame"));
    form_layout->place(frame, {230, 100, 461, 461}, {0, 0, 1, 1});
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setStyleSheet(QStringLiteral("#frame { background-color: rgb(103, 128, 158); }"));

    plainTextEdit = new QPlainTextEdit(centralwidget);
    plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
    // As tall as the picture beside it, less the rows of settings below.
    form_layout->place(plainTextEdit, {710, 100, 291, 331}, {1, 0, 1, 1});
    plainTextEdit->setReadOnly(true);
    plainTextEdit->setStyleSheet(QStringLiteral("background-color: rgb(178, 178, 178);"));

    pushButton_13 = command_button(centralwidget, "pushButton_13");
    form_layout->place(pushButton_13, {710, 440, 101, 31}, below_right);
    lineEdit = field(centralwidget, "lineEdit");
    form_layout->place(lineEdit, {850, 440, 151, 31}, below_right);
    pushButton_18 = command_button(centralwidget, "pushButton_18");
    form_layout->place(pushButton_18, {710, 480, 101, 31}, below_right);
    lineEdit_3 = field(centralwidget, "lineEdit_3");
    form_layout->place(lineEdit_3, {850, 480, 151, 31}, below_right);
    pushButton_20 = command_button(centralwidget, "pushButton_20");
    form_layout->place(pushButton_20, {710, 520, 101, 31}, below_right);
    lineEdit_4 = field(centralwidget, "lineEdit_4");
    form_layout->place(lineEdit_4, {850, 520, 151, 31}, below_right);
    pushButton_14 = command_button(centralwidget, "pushButton_14");
    form_layout->place(pushButton_14, {710, 560, 121, 31}, below_right);
    lineEdit_2 = field(centralwidget, "lineEdit_2");
    form_layout->place(lineEdit_2, {850, 560, 151, 31}, below_right);

    MainWindow->setCentralWidget(centralwidget);

    menubar = new QMenuBar(MainWindow);
    menubar->setObjectName(QStringLiteral("menubar"));
    menu_2 = new QMenu(menubar);
    menu_2->setObjectName(QStringLiteral("menu_2"));
    MainWindow->setMenuBar(menubar);
    action = new QAction(MainWindow);
    action->setObjectName(QStringLiteral("action"));
    action_2 = new QAction(MainWindow);
    action_2->setObjectName(QStringLiteral("action_2"));
    menu_2->addAction(action);
    menu_2->addAction(action_2);
    menubar->addAction(menu_2->menuAction());

    statusbar = new QStatusBar(MainWindow);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    MainWindow->setStatusBar(statusbar);

    retranslateUi(MainWindow);
}

void Ui_MainWindow::place_below_picture(QWidget* widget) {
    form_layout->place(widget, widget->geometry(), EdgeFollow::move(false, true));
}

void Ui_MainWindow::retranslateUi(QMainWindow* MainWindow) {
    MainWindow->setWindowTitle(get_version_name());
    MainWindow->setWindowIcon(QIcon(QStringLiteral("image/favicon.ico")));
    pushButton_15->setText(QStringLiteral("串口刷新"));
    pushButton_16->setText(QStringLiteral("连接"));
    pushButton_17->setText(QStringLiteral("开始"));
    pushButton_17->setToolTip(QStringLiteral("完成上联后再次点击开始写下联"));
    pushButton_19->setText(QStringLiteral("结束"));
    pushButton_21->setText(QStringLiteral("校准"));
    label->setText(QStringLiteral("内置对联"));
    label_3->setText(QStringLiteral("图片显示"));
    label_2->setText(QStringLiteral("文字坐标"));
    for (int i = 0; i < couplet_count; ++i)
        couplet_button(i)->setText(couplet_table()[static_cast<size_t>(i)].label());
    pushButton_13->setText(QStringLiteral("设置下降高度"));
    pushButton_18->setText(QStringLiteral("设置抬笔高度"));
    pushButton_20->setText(QStringLiteral("设置砚台位置"));
    pushButton_14->setText(QStringLiteral("设置滑动台距离"));
    menu_2->setTitle(QStringLiteral("检查更新"));
    action->setText(QStringLiteral("软件更新"));
    action_2->setText(QStringLiteral("固件更新"));
}

QString Ui_MainWindow::get_version_name() const {
    return version_title();
}

QPushButton* Ui_MainWindow::couplet_button(int index) const {
    QPushButton* const buttons[] = {pushButton,   pushButton_2, pushButton_3, pushButton_4,
                                    pushButton_5, pushButton_6, pushButton_7, pushButton_8,
                                    pushButton_9, pushButton_10};
    return buttons[index];
}
