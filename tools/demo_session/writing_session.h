#pragma once

#include <QString>

class MainWindow;

// Chooses couplet `couplet` (1-10) in a connected window and writes `lines` of
// it (1 or 2) by pressing start, waiting for each line to end; prints each
// line's time from the press to its end and saves a picture after each. A
// couplet left between its lines is ended. False when a line did not finish.
bool write_couplet(MainWindow& window, int couplet, int lines, const QString& shots);

// Types a couplet into "自定义对联…" (a picture of the dialog filled in), then
// writes both its lines the same way. False when the dialog refused it or a
// line did not finish.
bool write_typed_couplet(MainWindow& window, const QString& upper, const QString& lower,
                         const QString& shots);
