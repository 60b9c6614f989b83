#include "ui/line_preview.h"

#include <QPainter>

LinePreview::LinePreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("line_preview"));
    // The picture covers every pixel: nothing beneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LinePreview::set_line(LineInk line, LineProgress progress) {
    line_ = std::move(line);
    progress_ = progress;
    picture_.reset();
    update();
}

void LinePreview::set_progress(const LineProgress& progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    if (picture_)
        picture_->set_progress(progress_);
    update();
}

LinePicture& LinePreview::current_picture() {
    const qreal ratio = devicePixelRatioF();
    if (!picture_ || picture_->logical_size() != size() || picture_->pixel_ratio() != ratio) {
        picture_ = std::make_unique<LinePicture>(line_, size(), ratio);
        picture_->set_progress(progress_);
    }
    return *picture_;
}

void LinePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    current_picture().paint(painter);
}

void LinePreview::resizeEvent(QResizeEvent*) {
    picture_.reset();
}
