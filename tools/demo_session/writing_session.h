#pragma once

#include <QString>
#include <QtGlobal>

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
// Chooses couplet `couplet`, starts its upper line and stops the arm simulator
// (process `arm_pid`) while character `character` (from 1) is drawn; once the
// line has stalled lets the arm go on, connects again and answers the offer to
// go on from where the line stopped. False when the line did not finish.
bool write_through_a_stall(MainWindow& window, int couplet, int character, qint64 arm_pid,
                           const QString& shots);
