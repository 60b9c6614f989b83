#pragma once

// The line on paper as a widget: a LinePicture made at the widget's device
// pixel size (again when the size or the screen changes) and painted whole.

#include "preview/line_picture.h"

#include <QWidget>

#include <memory>

class LinePreview : public QWidget {
    Q_OBJECT
public:
    explicit LinePreview(QWidget* parent = nullptr);

    // Shows another line (or none), at the progress given.
    void set_line(LineInk line, LineProgress progress = {});
    // Moves the shown line on; repaints only when something changed.
    void set_progress(const LineProgress& progress);
    const LineProgress& progress() const { return progress_; }
    // The picture as it stands (none before the first paint at a size).
    const LinePicture* picture() const { return picture_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture for the present size and pixel ratio.
    LinePicture& current_picture();

    LineInk line_;
    LineProgress progress_;
    std::unique_ptr<LinePicture> picture_;
};
