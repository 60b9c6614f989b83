#pragma once

// The message dialogs Hint, CloseWindow and Calibrat; the file keeps the name
// of the module they came in, popout.

#include "base/operator_messages.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The look shared by the three message dialogs: a frameless, translucent
// dialog with one rounded gradient panel holding the message above the buttons.
class PopoutDialog : public QDialog {
    Q_OBJECT
protected:
    PopoutDialog(const QString& text, QSize size);
    QPushButton* make_button(const QString& text, const char* object_name);

    QWidget* widget = nullptr;
    QFrame* frame = nullptr;
    QFrame* frame_2 = nullptr;
    QLabel* label = nullptr;
};

// A message with one button; result 1.
class Hint : public PopoutDialog {
    Q_OBJECT
public:
    explicit Hint(const QString& text);
public slots:
    void Ok();

private:
    void initUI();
    QPushButton* pushButton = nullptr;
};

// A question with OK (1) and Cancel (0).
class CloseWindow : public PopoutDialog {
    Q_OBJECT
public:
    explicit CloseWindow(const QString& text);
public slots:
    void Ok();
    void Cancel();

private:
    void initUI();
    QPushButton* pushButton = nullptr;
    // The cancel button: the member is pushButton_2, its object name
    // "pushButton_3", as in the dialog's form; both names are kept.
    QPushButton* pushButton_2 = nullptr;
};

// The calibration prompt: start (1) or cancel (0).
class Calibrat : public PopoutDialog {
    Q_OBJECT
public:
    Calibrat();
public slots:
    void ok();
    void cancel();

private:
    void initUI();
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_3 = nullptr;
};

// Runs the dialog of the given kind on the GUI thread and returns its result.
int run_message_dialog(MessageKind kind, const QString& text);

// Makes every operator message appear in these dialogs.
void install_dialog_presenter();
