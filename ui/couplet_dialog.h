#pragma once

// The dialog in which the operator types a couplet: upper and lower line, and
// for a whole set the horizontal scroll (横批), the characters' sizes, a 福
// square, and the inscription (the recipient; the writer's name, the date
// computed), with a preview of the set as it will hang; "确定" and "取消", in
// the look of the message dialogs. "确定" checks what was typed; a refusal is
// shown and the dialog stays open with the text; letters and signs that
// cannot be written are named, and left out only when the operator agrees.

#include "layout/set_layout.h"
#include "layout/set_texts.h"
#include "layout/tone_table.h"
#include "planning/typed_couplet.h"
#include "ui/popout.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class SetPreview;

// A set that passed the checks: its layout and every character made.
struct ChosenSet {
    SetLayout layout;
    SetTexts texts;
    BrushCurve brush = BrushCurve::default_curve();
};

struct ChosenSetCheck {
    std::optional<ChosenSet> set;
    QString refusal;
};

class CoupletDialog : public PopoutDialog {
    Q_OBJECT
public:
    using Check = std::function<TypedCoupletCheck(const QString& upper, const QString& lower)>;
    using SetCheck = std::function<ChosenSetCheck(const SetRequest& request)>;

    // Offers the two lines given (the couplet typed last).
    CoupletDialog(const QString& upper, const QString& lower, Check check);

    // Offers the rest of the set, laid out and checked by `check`; with a tone
    // table, lines that look swapped are offered to be swapped.
    void offer_set(SetCheck check, std::shared_ptr<const ToneTable> tones, double spacing);

    // The couplet that passed the checks, once "确定" has closed the dialog.
    const std::optional<TypedCouplet>& couplet() const { return accepted; }
    // The set, when more than a couplet at the full size was asked for.
    const std::optional<ChosenSet>& chosen_set() const { return accepted_set; }
    // What the fields ask for.
    SetRequest request() const;
    // The date the inscription is signed with.
    const QString& inscription_date() const { return date; }
    SetPreview* preview() const { return preview_; }
    // The preview shows what the fields ask for now (typing has settled).
    bool preview_settled() const { return !preview_timer.isActive(); }

public slots:
    void ok();
    void cancel();

private:
    void initUI(const QString& upper, const QString& lower);
    void add_set_fields();
    // A couplet at the full size with nothing else: the plain typed couplet.
    bool plain_couplet() const;
    void offer_swap();
    // Names what the fields hold that cannot be written and asks whether to go
    // on without it; true when there is nothing of the kind or the operator agrees.
    bool left_out_taken() const;
    void refresh_preview();

    Check check;
    SetCheck set_check;
    std::shared_ptr<const ToneTable> tones;
    double spacing = 150;
    QString date;
    std::optional<TypedCouplet> accepted;
    std::optional<ChosenSet> accepted_set;
    QTimer preview_timer;
    QLineEdit* lineEdit = nullptr;   // upper line
    QLineEdit* lineEdit_2 = nullptr; // lower line
    QLineEdit* lineEdit_3 = nullptr; // the scroll
    QLineEdit* lineEdit_4 = nullptr; // recipient
    QLineEdit* lineEdit_5 = nullptr; // writer's name
    QSpinBox* spinBox = nullptr;     // the lines' size
    QSpinBox* spinBox_2 = nullptr;   // the scroll's size
    QSpinBox* spinBox_3 = nullptr;   // the square's size
    QComboBox* comboBox = nullptr;   // the 福 square
    QLabel* label_date = nullptr;
    QLabel* label_problem = nullptr;
    SetPreview* preview_ = nullptr;
    QWidget* set_fields = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_3 = nullptr;
};
