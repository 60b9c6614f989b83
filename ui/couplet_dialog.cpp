#include "ui/couplet_dialog.h"

#include "base/operator_messages.h"
#include "layout/lunar_date.h"
#include "ui/set_preview.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Long enough for any couplet with its punctuation, short of a pasted page.
constexpr int field_length = 64;
// Typing settles for this long before the preview follows.
constexpr int preview_delay_ms = 150;

QLineEdit* couplet_field(QWidget* parent, const char* name, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(QFont(QStringLiteral("宋体"), 12));
    field->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    field->setMaxLength(field_length);
    field->setMinimumHeight(26);
    return field;
}

QLabel* field_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(QFont(QStringLiteral("宋体"), 12));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background: transparent;"));
    return label;
}

QSpinBox* size_field(QWidget* parent, const char* name, int value) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    field->setRange(int(least_character_size), int(full_character_size));
    field->setValue(value);
    field->setSuffix(QStringLiteral(" 毫米"));
    field->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    return field;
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
    form->setObjectName(QStringLiteral("couplet_form"));
    form->setContentsMargins(30, 0, 30, 0);
    form->addRow(field_label(frame, QStringLiteral("上联")), lineEdit);
    form->addRow(field_label(frame, QStringLiteral("下联")), lineEdit_2);
    auto* columns = new QHBoxLayout;
    columns->setObjectName(QStringLiteral("columns"));
    columns->addLayout(form, 1);
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(columns);

    pushButton = make_button(QStringLiteral("确定"), "pushButton");
    pushButton->setGeometry(60, 20, 81, 25);
    pushButton_3 = make_button(QStringLiteral("取消"), "pushButton_3");
    pushButton_3->setGeometry(220, 20, 81, 25);
    connect(pushButton, &QPushButton::clicked, this, &CoupletDialog::ok);
    connect(pushButton_3, &QPushButton::clicked, this, &CoupletDialog::cancel);
    lineEdit->setFocus();
}

void CoupletDialog::offer_set(SetCheck checker, std::shared_ptr<const ToneTable> table,
                              double spacing_field) {
    set_check = std::move(checker);
    tones = std::move(table);
    spacing = spacing_field;
    if (!set_fields)
        add_set_fields();
    refresh_preview();
}

void CoupletDialog::add_set_fields() {
    date = lunar_date_text(QDate::currentDate());
    set_fields = new QWidget(frame);
    set_fields->setStyleSheet(QStringLiteral("background: transparent;"));
    lineEdit_3 = couplet_field(frame, "lineEdit_3", QString());
    lineEdit_3->setPlaceholderText(QStringLiteral("2到8个字，可不填"));
    lineEdit_4 = couplet_field(frame, "lineEdit_4", QString());
    lineEdit_4->setPlaceholderText(QStringLiteral("受赠人，可不填"));
    lineEdit_5 = couplet_field(frame, "lineEdit_5", QString());
    lineEdit_5->setPlaceholderText(QStringLiteral("书写人，可不填"));
    spinBox = size_field(frame, "spinBox", int(full_character_size));
    spinBox_2 = size_field(frame, "spinBox_2", int(full_character_size));
    spinBox_3 = size_field(frame, "spinBox_3", 80);
    comboBox = new QComboBox(frame);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->addItems(
        {QStringLiteral("不写"), QStringLiteral("福字正放"), QStringLiteral("福字斜放")});
    comboBox->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    label_date = field_label(frame, date.isEmpty() ? QStringLiteral("（无法取得农历日期）") : date);
    label_date->setObjectName(QStringLiteral("label_date"));

    auto* form = frame->findChild<QFormLayout*>(QStringLiteral("couplet_form"));
    form->addRow(field_label(frame, QStringLiteral("对联字号")), spinBox);
    form->addRow(field_label(frame, QStringLiteral("横批")), lineEdit_3);
    form->addRow(field_label(frame, QStringLiteral("横批字号")), spinBox_2);
    form->addRow(field_label(frame, QStringLiteral("斗方")), comboBox);
    form->addRow(field_label(frame, QStringLiteral("斗方字号")), spinBox_3);
    form->addRow(field_label(frame, QStringLiteral("上款")), lineEdit_4);
    form->addRow(field_label(frame, QStringLiteral("下款署名")), lineEdit_5);
    form->addRow(field_label(frame, QStringLiteral("落款日期")), label_date);

    auto* right = new QVBoxLayout;
    preview_ = new SetPreview(frame);
    label_problem = field_label(frame, QString());
    label_problem->setObjectName(QStringLiteral("label_problem"));
    label_problem->setWordWrap(true);
    right->addWidget(preview_, 1);
    right->addWidget(label_problem);
    frame->findChild<QHBoxLayout*>(QStringLiteral("columns"))->addLayout(right, 1);
    resize(900, 560);

    preview_timer.setSingleShot(true);
    preview_timer.setInterval(preview_delay_ms);
    connect(&preview_timer, &QTimer::timeout, this, &CoupletDialog::refresh_preview);
    auto later = [this] { preview_timer.start(); };
    for (QLineEdit* field : {lineEdit, lineEdit_2, lineEdit_3, lineEdit_4, lineEdit_5})
        connect(field, &QLineEdit::textChanged, this, later);
    for (QSpinBox* field : {spinBox, spinBox_2, spinBox_3})
        connect(field, qOverload<int>(&QSpinBox::valueChanged), this, later);
    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, later);
}

SetRequest CoupletDialog::request() const {
    SetRequest r;
    r.upper = clean_couplet_line(lineEdit->text());
    r.lower = clean_couplet_line(lineEdit_2->text());
    r.spacing = spacing;
    if (!set_fields)
        return r;
    r.scroll = clean_couplet_line(lineEdit_3->text());
    r.line_size = spinBox->value();
    r.scroll_size = spinBox_2->value();
    r.square_size = spinBox_3->value();
    r.square = SquareStyle(comboBox->currentIndex());
    r.recipient = clean_couplet_line(lineEdit_4->text());
    const QString name = clean_couplet_line(lineEdit_5->text());
    if (!name.isEmpty())
        r.signature = clean_couplet_line(date) + name;
    return r;
}

bool CoupletDialog::plain_couplet() const {
    if (!set_fields)
        return true;
    const SetRequest r = request();
    return r.scroll.isEmpty() && r.square == SquareStyle::none && r.recipient.isEmpty() &&
           r.signature.isEmpty() && r.line_size == full_character_size;
}

void CoupletDialog::offer_swap() {
    const SetRequest r = request();
    if (!tones || !lines_look_swapped(*tones, r.upper, r.lower))
        return;
    if (ask_question(QStringLiteral("上联应以仄声字结尾、下联以平声字结尾，这两联似乎放反了。"
                                    "对调上下联？"))) {
        const QString upper = lineEdit->text();
        lineEdit->setText(lineEdit_2->text());
        lineEdit_2->setText(upper);
    }
}

void CoupletDialog::refresh_preview() {
    if (!set_check || !preview_)
        return;
    const ChosenSetCheck result = set_check(request());
    label_problem->setText(result.set ? QString() : result.refusal);
    if (result.set)
        preview_->show_set(&result.set->layout, result.set->texts.placed, result.set->brush);
    else
        preview_->clear();
}

bool CoupletDialog::left_out_taken() const {
    QString typed;
    for (const QLineEdit* field : {lineEdit, lineEdit_2, lineEdit_3, lineEdit_4, lineEdit_5})
        if (field)
            typed += field->text();
    const QStringList left_out = left_out_characters(typed);
    return left_out.isEmpty() ||
           ask_question(QStringLiteral("这些字符不能书写，将被略去：%1。仍然选用？")
                            .arg(left_out.join(QStringLiteral("、"))));
}

void CoupletDialog::ok() {
    offer_swap();
    if (plain_couplet() || !set_check) {
        const TypedCoupletCheck result = check(lineEdit->text(), lineEdit_2->text());
        if (!result.couplet) {
            show_hint(result.refusal);
            return;
        }
        if (!left_out_taken())
            return;
        accepted = result.couplet;
        done(1);
        return;
    }
    const ChosenSetCheck result = set_check(request());
    if (!result.set) {
        show_hint(result.refusal);
        return;
    }
    if (!left_out_taken())
        return;
    const QStringList& thinner = result.set->texts.thinner;
    if (!thinner.isEmpty() &&
        !ask_question(
            QStringLiteral("这些字在此字号下笔画比字形需要的宽，笔压到底也会写得细一些：%1。"
                           "仍然选用？")
                .arg(thinner.join(QStringLiteral("、")))))
        return;
    accepted_set = result.set;
    done(1);
}

void CoupletDialog::cancel() {
    done(0);
}
