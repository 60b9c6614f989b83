#pragma once

#include <QString>
#include <QtGlobal>

class MainWindow;

// Chooses couplet `couplet` (1-10) in a connected window and writes `lines` of
// it (1 or 2) by pressing start, waiting for each line to end; prints each
// line's time from the press to its end and saves a picture after each. A
// couplet left between its lines is ended. False when a line did not finish.
bool write_couplet(MainWindow& window, int couplet, int lines, const QString& shots);

// What else of a set is typed into "自定义对联…" besides the two lines.
struct TypedSet {
    QString scroll;
    int size = 120; // the lines'
    int scroll_size = 120;
    int square = 0; // 0 none, 1 upright, 2 diamond
    int square_size = 80;
    QString recipient;
    QString name;
};

// Types a couplet (and the rest of a set) into "自定义对联…" (a picture of the
// dialog filled in), then writes its lines the same way: the upper line, then
// the lower line with the scroll and the square; a set without lines in one
// start. False when the dialog refused it or a line did not finish.
bool write_typed_couplet(MainWindow& window, const QString& upper, const QString& lower,
                         const QString& shots, const TypedSet& set = {});
// Chooses couplet `couplet`, starts its upper line and stops the arm simulator
// (process `arm_pid`) while character `character` (from 1) is drawn; once the
// line has stalled lets the arm go on, connects again and answers the offer to
// go on from where the line stopped. False when the line did not finish.
bool write_through_a_stall(MainWindow& window, int couplet, int character, qint64 arm_pid,
                           const QString& shots);
