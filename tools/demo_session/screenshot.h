#pragma once

#include <QString>

class QWidget;

// Saves a picture of a widget as DIR/NAME.png and prints the path; nothing
// when DIR is empty.
void save_shot(QWidget* widget, const QString& dir, const QString& name);
