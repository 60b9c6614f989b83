#include "ui/couplet_dialog.h"

#include "base/operator_messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Long enough for any couplet with its punctuation, short of a pasted page.
constexpr int field_length = 64;

QLineEdit* couplet_field(QWidget* parent, const char* name, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(QFont(QStringLiteral("宋体"), 12));
    field->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    field->setMaxLength(field_length);
    field->setMinimumHeight(28);
    return field;
}

QLabel* field_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(QFont(QStringLiteral("宋体"), 12));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background: transparent;"));
    return label;
}

} // namespace

CoupletDialog::CoupletDialog(const QString& upper, const QString& lower, Check check)
    : PopoutDialog(QStringLiteral("自定义对联"), {360, 260}), check(std::move(check)) {
    initUI(upper, lower);
}

void CoupletDialog::initUI(const QString& upper, const QString& lower) {
    lineEdit = couplet_field(frame, "lineEdit", upper);
    lineEdit_2 = couplet_field(frame, "lineEdit_2", lower);
    auto* form = new QFormLayout;
    form->setContentsMargins(30, 0, 30, 0);
    form->addRow(field_label(frame, QStringLiteral("上联")), lineEdit);
    form->addRow(field_label(frame, QStringLiteral("下联")), lineEdit_2);
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(form);

    pushButton = make_button(QStringLiteral("确定"), "pushButton");
    pushButton->setGeometry(60, 20, 81, 25);
    pushButton_3 = make_button(QStringLiteral("取消"), "pushButton_3");
    pushButton_3->setGeometry(220, 20, 81, 25);
    connect(pushButton, &QPushButton::clicked, this, &CoupletDialog::ok);
    connect(pushButton_3, &QPushButton::clicked, this, &CoupletDialog::cancel);
    lineEdit->setFocus();
}

void CoupletDialog::ok() {
    const TypedCoupletCheck result = check(lineEdit->text(), lineEdit_2->text());
    if (!result.couplet) {
        show_hint(result.refusal);
        return;
    }
    accepted = result.couplet;
    done(1);
}

void CoupletDialog::cancel() {
    done(0);
}
