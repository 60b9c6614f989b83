#pragma once

#include <QString>

#include <functional>

// The kinds of dialog through which the system talks to the operator.
enum class MessageKind {
    hint,        // one button, result 1
    question,    // OK 1, Cancel 0
    calibration, // start 1, cancel 0; the text is fixed by the dialog
};

// Shows one message and returns the dialog's result. Runs on the GUI thread.
using MessagePresenter = std::function<int(MessageKind, const QString&)>;

// The one seam for how messages are shown: the controller installs its
// dialogs, tests install a recorder.
void set_message_presenter(MessagePresenter presenter);

// Shows a message from any thread. On a worker thread the text is handed to
// the GUI thread and the caller blocks until the operator has closed it.
int present_message(MessageKind kind, const QString& text);

// A one-button message, from any thread.
void show_hint(const QString& text);

// A question with OK and Cancel; true for OK.
bool ask_question(const QString& text);
