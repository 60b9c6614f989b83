#pragma once

// The orders journal on disk, replaced atomically: the new copy is written to
// "<path>.tmp" and flushed, the current one becomes "<path>.1", the new one
// takes its name and the folder is flushed. Reading takes the newest whole
// copy of the three, so a crash at any moment, or a damaged file, leaves at
// worst the state of one save earlier.

#include "orders/order_journal.h"

#include <QString>

struct JournalLoad {
    OrdersState state;  // empty when no whole copy was found
    QString from;       // the file it came from; empty when none
    QStringList issues; // the copies passed over, and why
};

// Writes the state; empty when it is on disk, otherwise why not.
QString save_journal_file(const QString& path, const OrdersState& state);

// Reads the newest whole copy; a copy of the file that was passed over while
// no whole copy was found is kept as "<path>.damaged".
JournalLoad load_journal_file(const QString& path);
