#pragma once

// "从照片校准画笔…": the operator chooses a photo of 画笔测试's sheet; the eight
// strokes' widths are measured and the brush curve fitted, and the measured
// points, the fitted curve and today's curve are drawn together. The widths
// can also be typed, or corrected, in the eight fields; the curve follows
// them. "采用" accepts the fitted curve.

#include "images/brush_fit.h"
#include "ui/popout.h"

#include <array>
#include <optional>

class BrushCurveChart;
class QLineEdit;

class BrushPhotoDialog : public PopoutDialog {
    Q_OBJECT
public:
    explicit BrushPhotoDialog(BrushCurve today);

    // Measures the photo at `path` into the fields; a photo that cannot be read
    // is refused with a message that says why, and the fields stay as they were.
    void read_photo(const QString& path);
    // The curve fitted to the fields now, if they give one.
    const std::optional<BrushFit>& fit() const { return fitted; }
    // The curve accepted, once "采用" has closed the dialog.
    const std::optional<BrushCurve>& accepted_curve() const { return accepted; }
    QLineEdit* width_field(int index) const { return fields[std::size_t(index)]; }
    QLabel* summary() const { return status; }

public slots:
    void choose_photo();
    void ok();
    void cancel();

private:
    void initUI();
    // Fits the widths in the fields and redraws.
    void refit();

    const BrushCurve today;
    std::optional<BrushFit> fitted;
    std::optional<BrushCurve> accepted;
    BrushCurveChart* chart = nullptr;
    std::array<QLineEdit*, 8> fields{};
    QLabel* status = nullptr;
    QPushButton* pushButton = nullptr;   // 采用
    QPushButton* pushButton_2 = nullptr; // 选择照片…
    QPushButton* pushButton_3 = nullptr; // 取消
};
