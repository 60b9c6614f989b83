#pragma once

// The dialog in which the operator types a couplet: upper and lower line,
// "确定" and "取消", in the look of the message dialogs. "确定" checks the
// lines; a refusal is shown and the dialog stays open with the text.

#include "ui/popout.h"
#include "writing/typed_couplet.h"

#include <functional>
#include <optional>

class QLineEdit;

class CoupletDialog : public PopoutDialog {
    Q_OBJECT
public:
    using Check = std::function<TypedCoupletCheck(const QString& upper, const QString& lower)>;

    // Offers the two lines given (the couplet typed last).
    CoupletDialog(const QString& upper, const QString& lower, Check check);

    // The couplet that passed the checks, once "确定" has closed the dialog.
    const std::optional<TypedCouplet>& couplet() const { return accepted; }

public slots:
    void ok();
    void cancel();

private:
    void initUI(const QString& upper, const QString& lower);

    Check check;
    std::optional<TypedCouplet> accepted;
    QLineEdit* lineEdit = nullptr;   // upper line
    QLineEdit* lineEdit_2 = nullptr; // lower line
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_3 = nullptr;
};
