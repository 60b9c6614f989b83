#pragma once

// Orders read from a CSV file: UTF-8, a header row that names the columns
// ("upper"/"上联" and "lower"/"下联", in any order; optionally "scroll"/"横批",
// "size"/"字号", "recipient"/"上款" and "name"/"下款"; other columns are
// ignored), one order a row, fields quoted as RFC 4180 has them. Pure.

#include "orders/order.h"
#include "planning/typed_couplet.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// The largest file read, and the most rows taken from it.
constexpr qint64 order_csv_max_bytes = 4 * 1024 * 1024;
constexpr int order_csv_max_rows = 10000;

struct CsvOrder {
    int line = 0; // the file's line where the row begins, from 1
    QString upper;
    QString lower;
    OrderSet set;
};

struct CsvImport {
    std::vector<CsvOrder> orders; // the rows that passed, their lines cleaned
    QStringList refused_rows;     // "第N行：why", one per bad row, in order
    QString refusal;              // the whole file refused (nothing taken), and why
};

// Reads and checks every row against the typed-couplet limits; a bad row is
// reported by its line and nothing of it is taken. A set is laid out as it
// would be written on `date`.
CsvImport import_orders_csv(const QByteArray& bytes, const TypedCoupletLimits& limits,
                            const QDate& date = QDate::currentDate());

// One CSV record's fields, quoted where needed; the writer of the same format.
QByteArray csv_record(const QStringList& fields);
