#pragma once

#include "base/operator_messages.h"

#include <QString>

class QWidget;

// Shows each message in its real dialog, saves a picture of it into `dir`
// when one is given, and answers it at once: OK, start, or yes to quitting.
MessagePresenter scripted_presenter(const QString& dir);

// Saves a picture of a widget as DIR/NAME.png and prints the path.
void save_shot(QWidget* widget, const QString& dir, const QString& name);
