#include "ui/work_check_dialog.h"

#include "base/guarded.h"
#include "ui/photo_messages.h"

#include <opencv2/imgproc.hpp>

#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int shown_side = 110; // pixels of each character's picture

QLabel* white_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(QFont(QStringLiteral("宋体"), 11));
    label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background: transparent;"));
    return label;
}

// The character as photographed, its weakest strokes' outlines laid over it in red.
QPixmap character_picture(const cv::Mat& paper, const CharacterScore& c, const GlyphRecord& glyph) {
    if (c.place.empty())
        return QPixmap();
    cv::Mat grey;
    paper(c.place).convertTo(grey, CV_8U);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2RGB);
    for (const StrokeCover& weak : c.weakest) {
        cv::Mat outline = glyph_outline(glyph, 4, weak.stroke - 1);
        cv::resize(outline, outline, colour.size(), 0, 0, cv::INTER_NEAREST);
        cv::Mat edge;
        cv::morphologyEx(outline, edge, cv::MORPH_GRADIENT,
                         cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        colour.setTo(cv::Scalar(220, 30, 20), edge);
    }
    const QImage image(colour.data, colour.cols, colour.rows, int(colour.step),
                       QImage::Format_RGB888);
    return QPixmap::fromImage(
        image.scaled(shown_side, shown_side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

WorkCheckDialog::WorkCheckDialog(QStringList chars, WrittenLine written)
    : PopoutDialog(QStringLiteral("检查作品"), {560, 560}), characters(std::move(chars)),
      line(std::move(written)) {
    initUI();
}

void WorkCheckDialog::initUI() {
    label->setMaximumHeight(30);
    frame_2->setMaximumHeight(60);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    pushButton_2 = make_button(QStringLiteral("选择照片…"), "pushButton_2");
    pushButton_2->setParent(frame);
    pushButton_2->setMinimumHeight(28);
    body->addWidget(pushButton_2);
    body->addWidget(
        white_label(frame, QStringLiteral("拍摄刚写好的一联：%1").arg(characters.join(QString()))));
    auto* scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    results = new QWidget;
    results->setObjectName(QStringLiteral("results"));
    grid = new QGridLayout(results);
    scroll->setWidget(results);
    body->addWidget(scroll, 1);
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(body);
    pushButton = make_button(QStringLiteral("关闭"), "pushButton");
    pushButton->setGeometry(240, 16, 81, 25);
    connect(pushButton_2, &QPushButton::clicked, this, &WorkCheckDialog::choose_photo);
    connect(pushButton, &QPushButton::clicked, this, &WorkCheckDialog::close_dialog);
}

void WorkCheckDialog::choose_photo() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择作品的照片"),
                                                      QString(), photo_file_filter());
    if (!path.isEmpty())
        read_photo(path);
}

void WorkCheckDialog::read_photo(const QString& path) {
    SheetScore score;
    if (!read_chosen_photo(path, QStringLiteral("work"), [&](const cv::Mat& bgr) {
            score = score_written_line(bgr, line);
            return score.problem;
        }))
        return;
    shown = std::move(score);
    QStringList figures;
    for (int k = 0; k < int(shown.characters.size()); ++k) {
        const CharacterScore& c = shown.characters[std::size_t(k)];
        QStringList weak;
        for (const StrokeCover& s : c.weakest)
            weak << QStringLiteral("%1:%2").arg(s.stroke).arg(s.cover, 0, 'f', 2);
        figures << QStringLiteral("%1 %2 (weakest strokes %3)")
                       .arg(characters.value(k))
                       .arg(c.overlap, 0, 'f', 3)
                       .arg(weak.join(QLatin1Char(' ')));
    }
    log_info(QStringLiteral("work photo %1: overlap with the outlines %2")
                 .arg(path, figures.join(QStringLiteral(", "))));
    show_score();
}

void WorkCheckDialog::show_score() {
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int k = 0; k < int(shown.characters.size()); ++k) {
        const CharacterScore& c = shown.characters[std::size_t(k)];
        auto* picture = new QLabel(results);
        picture->setPixmap(character_picture(shown.paper, c, line.glyphs[std::size_t(k)]));
        picture->setFixedSize(shown_side, shown_side);
        grid->addWidget(picture, k, 0);
        QStringList weak;
        for (const StrokeCover& s : c.weakest)
            weak << QStringLiteral("第%1笔（覆盖%2%）")
                        .arg(s.stroke)
                        .arg(int(std::lround(s.cover * 100)));
        auto* text = white_label(results, QStringLiteral("“%1” 与字形重合 %2%\n最弱：%3")
                                              .arg(characters.value(k))
                                              .arg(int(std::lround(c.overlap * 100)))
                                              .arg(weak.join(QStringLiteral("、"))));
        text->setObjectName(QStringLiteral("score_%1").arg(k + 1));
        grid->addWidget(text, k, 1);
    }
}

void WorkCheckDialog::close_dialog() {
    done(0);
}
