#pragma once

// The orders of one controller, kept in their journal: every change is
// written to disk before it is taken as done. Safe to use from any thread
// (the writing job records its progress from its own).

#include "orders/journal_file.h"

#include <functional>
#include <mutex>

class OrdersBook {
public:
    // Reads the journal at `path` (see load_journal_file).
    explicit OrdersBook(QString path);

    OrdersState state() const;
    // What reading the journal passed over, for the log.
    QStringList load_issues() const { return issues; }
    // Changes the state and writes it; empty when written, otherwise why not
    // (the change is then not kept in memory either).
    QString update(const std::function<void(OrdersState&)>& change);

private:
    const QString path;
    mutable std::mutex mutex;
    OrdersState current;
    QStringList issues;
};
