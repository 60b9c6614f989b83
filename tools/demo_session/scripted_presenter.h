#pragma once

#include "base/operator_messages.h"
#include "screenshot.h"

#include <QString>

// Shows each message in its real dialog, saves a picture of it into `dir`
// when one is given, and answers it at once: OK, start, or yes to quitting.
MessagePresenter scripted_presenter(const QString& dir);
