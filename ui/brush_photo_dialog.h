#pragma once

// "从照片校准画笔…": the operator chooses a photo of 画笔测试's sheet; the eight
// strokes' widths are measured and the brush curve fitted, and the measured
// points, the fitted curve and today's curve are drawn together. The widths
// can also be typed, or corrected, in the eight fields; the curve follows
// them. The long stroke's ink gives the ink figures, shown beside the curve.
// "采用" accepts the fitted curve, and the ink figures where the photo gave them.

#include "images/brush_fit.h"
#include "images/ink_fit.h"
#include "ui/popout.h"

#include <array>
#include <optional>

class BrushCurveChart;
class QLineEdit;

class BrushPhotoDialog : public PopoutDialog {
    Q_OBJECT
public:
    // `ink` the figures in use (none: a dip per character); their dry threshold is
    // kept, since the photo does not tell it.
    explicit BrushPhotoDialog(BrushCurve today, std::optional<InkFigures> ink = std::nullopt);

    // Measures the photo at `path` into the fields; a photo that cannot be read
    // is refused with a message that says why, and the fields stay as they were.
    void read_photo(const QString& path);
    // The curve fitted to the fields now, if they give one.
    const std::optional<BrushFit>& fit() const { return fitted; }
    // The curve accepted, once "采用" has closed the dialog.
    const std::optional<BrushCurve>& accepted_curve() const { return accepted; }
    // The ink figures of the last photo read, if its long stroke gave them.
    const std::optional<InkFit>& ink_fit() const { return ink_fitted; }
    // The ink figures accepted with the curve.
    const std::optional<InkFigures>& accepted_ink() const { return accepted_ink_figures; }
    QLineEdit* width_field(int index) const { return fields[std::size_t(index)]; }
    QLabel* summary() const { return status; }
    QLabel* ink_summary() const { return ink_status; }

public slots:
    void choose_photo();
    void ok();
    void cancel();

private:
    void initUI();
    // Fits the widths in the fields and redraws.
    void refit();

    // Reads the long stroke's ink from a pattern read without a problem.
    void read_ink(const PatternReading& reading);

    const BrushCurve today;
    const std::optional<InkFigures> today_ink;
    std::optional<InkFit> ink_fitted;
    std::optional<InkFigures> accepted_ink_figures;
    QLabel* ink_status = nullptr;
    std::optional<BrushFit> fitted;
    std::optional<BrushCurve> accepted;
    BrushCurveChart* chart = nullptr;
    std::array<QLineEdit*, 8> fields{};
    QLabel* status = nullptr;
    QPushButton* pushButton = nullptr;   // 采用
    QPushButton* pushButton_2 = nullptr; // 选择照片…
    QPushButton* pushButton_3 = nullptr; // 取消
};
