#include "ui/brush_photo_dialog.h"

#include "base/guarded.h"
#include "glyphs/brush_test_pattern.h"
#include "images/brush_pattern.h"
#include "ui/brush_curve_chart.h"
#include "ui/photo_messages.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* white_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(QFont(QStringLiteral("宋体"), 11));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background: transparent;"));
    label->setWordWrap(true);
    return label;
}

} // namespace

BrushPhotoDialog::BrushPhotoDialog(BrushCurve now, std::optional<InkFigures> ink)
    : PopoutDialog(QStringLiteral("从照片校准画笔"), {820, 560}), today(std::move(now)),
      today_ink(std::move(ink)) {
    initUI();
    refit();
}

void BrushPhotoDialog::initUI() {
    label->setMaximumHeight(30);
    frame_2->setMaximumHeight(60);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    chart = new BrushCurveChart(frame);
    chart->setObjectName(QStringLiteral("chart"));
    body->addWidget(chart, 3);

    auto* side = new QVBoxLayout;
    pushButton_2 = make_button(QStringLiteral("选择照片…"), "pushButton_2");
    pushButton_2->setParent(frame);
    pushButton_2->setMinimumHeight(28);
    side->addWidget(pushButton_2);
    side->addWidget(white_label(frame, QStringLiteral("各笔宽度（可直接输入）")));
    auto* form = new QFormLayout;
    const std::vector<double>& depths = brush_test_depths();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        auto* field = new QLineEdit(frame);
        field->setObjectName(QStringLiteral("width_%1").arg(k + 1));
        field->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
        field->setMaxLength(8);
        connect(field, &QLineEdit::textEdited, this, [this] { refit(); });
        form->addRow(white_label(frame, QStringLiteral("深度 %1").arg(depths[k])), field);
        fields[k] = field;
    }
    side->addLayout(form);
    status = white_label(frame, QString());
    status->setObjectName(QStringLiteral("status"));
    side->addWidget(status);
    ink_status = white_label(frame, QStringLiteral("墨量：照片中长笔的墨色读出后在此显示"));
    ink_status->setObjectName(QStringLiteral("ink_status"));
    side->addWidget(ink_status);
    side->addStretch(1);
    body->addLayout(side, 1);
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(body);

    pushButton = make_button(QStringLiteral("采用"), "pushButton");
    pushButton->setGeometry(260, 16, 81, 25);
    pushButton_3 = make_button(QStringLiteral("取消"), "pushButton_3");
    pushButton_3->setGeometry(480, 16, 81, 25);
    connect(pushButton_2, &QPushButton::clicked, this, &BrushPhotoDialog::choose_photo);
    connect(pushButton, &QPushButton::clicked, this, &BrushPhotoDialog::ok);
    connect(pushButton_3, &QPushButton::clicked, this, &BrushPhotoDialog::cancel);
}

void BrushPhotoDialog::choose_photo() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择画笔测试的照片"),
                                                      QString(), photo_file_filter());
    if (!path.isEmpty())
        read_photo(path);
}

void BrushPhotoDialog::read_photo(const QString& path) {
    PatternReading reading;
    if (!read_chosen_photo(path, QStringLiteral("brush"), [&](const cv::Mat& bgr) {
            reading = read_brush_pattern(bgr);
            return reading.problem;
        }))
        return;
    QStringList widths;
    for (std::size_t k = 0; k < fields.size() && k < reading.strokes.size(); ++k) {
        fields[k]->setText(QString::number(reading.strokes[k].width, 'f', 2));
        widths << fields[k]->text();
    }
    log_info(QStringLiteral("brush photo %1: widths at depths 1-8 %2")
                 .arg(path, widths.join(QLatin1Char(' '))));
    read_ink(reading);
    refit();
}

void BrushPhotoDialog::read_ink(const PatternReading& reading) {
    ink_fitted.reset();
    const LongStrokeReading stroke = read_long_stroke(reading);
    if (stroke.problem) {
        log_info(QStringLiteral("brush photo: no ink figures: %1")
                     .arg(QString::fromStdString(stroke.problem.detail)));
        ink_status->setText(
            QStringLiteral("墨量：%1；只校准宽度").arg(photo_refusal_text(stroke.problem)));
        return;
    }
    const double dry = (today_ink ? *today_ink : InkFigures::simulator_brush()).dry_below;
    const Parsed<InkFit> fit = fit_ink(stroke.samples, dry);
    if (!fit) {
        log_info(QStringLiteral("brush photo: no ink figures: %1").arg(fit.error()));
        ink_status->setText(
            QStringLiteral("墨量：长笔写完墨色仍浓，读不出一次蘸墨能写多少；只校准宽度"));
        return;
    }
    ink_fitted = *fit;
    const InkSetting s = ink_setting_of(ink_fitted->figures);
    log_info(QStringLiteral("brush photo: ink black for %1 of stroke area, fitted within %2: "
                            "inkCapacity=%3 inkUse=%4 inkDensity=%5 inkDryBelow=%6")
                 .arg(ink_fitted->black_area, 0, 'f', 0)
                 .arg(ink_fitted->rms, 0, 'f', 3)
                 .arg(s.capacity, s.use, s.density.join(QStringLiteral(", ")), s.dry_below));
    ink_status->setText(
        QStringLiteral("墨量：蘸一次写%1，前%2浓墨（偏差%3）\n"
                       "inkCapacity=%4 inkUse=%5\ninkDensity=%6\n"
                       "inkDryBelow=%7（照片读不出，沿用）")
            .arg(ink_fitted->figures.capacity / ink_fitted->figures.use, 0, 'f', 0)
            .arg(ink_fitted->black_area, 0, 'f', 0)
            .arg(ink_fitted->rms, 0, 'f', 2)
            .arg(s.capacity, s.use, s.density.join(QStringLiteral(", ")), s.dry_below));
}

void BrushPhotoDialog::refit() {
    std::vector<BrushCurve::Point> measured;
    const std::vector<double>& depths = brush_test_depths();
    QStringList unreadable;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const QString text = fields[k]->text().trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double width = text.toDouble(&ok);
        if (!ok || !std::isfinite(width) || width <= 0 || width > 50)
            unreadable << QString::number(depths[k]);
        else
            measured.push_back({depths[k], width});
    }
    fitted.reset();
    // A refusal is said to the operator below, in the form's words.
    if (unreadable.isEmpty() && measured.size() >= 3)
        if (const Parsed<BrushFit> fit = fit_brush_curve(measured))
            fitted = *fit;
    chart->show_curves(today, measured,
                       fitted ? std::optional<BrushCurve>(fitted->curve) : std::nullopt);
    if (!unreadable.isEmpty())
        status->setText(QStringLiteral("深度%1的宽度不是0到50之间的数")
                            .arg(unreadable.join(QStringLiteral("、"))));
    else if (measured.size() < 3)
        status->setText(QStringLiteral("选择画笔测试的照片，或输入至少三笔的宽度"));
    else if (!fitted)
        status->setText(QStringLiteral("无法拟合：宽度须随深度增加"));
    else
        status->setText(
            QStringLiteral("笔尖宽%1，每深1加宽%2，%3（偏差%4）\npoints=%5")
                .arg(fitted->tip, 0, 'f', 2)
                .arg(fitted->per_depth, 0, 'f', 2)
                .arg(fitted->flat_seen
                         ? QStringLiteral("深%1起压平").arg(fitted->flat_depth, 0, 'f', 2)
                         : QStringLiteral("测到的深度内未压平"))
                .arg(fitted->rms, 0, 'f', 2)
                .arg(brush_points_text(fitted->curve)));
    pushButton->setEnabled(fitted.has_value());
}

void BrushPhotoDialog::ok() {
    if (!fitted)
        return;
    accepted = fitted->curve;
    if (ink_fitted)
        accepted_ink_figures = ink_fitted->figures;
    done(1);
}

void BrushPhotoDialog::cancel() {
    done(0);
}
