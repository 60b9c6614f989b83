#pragma once

// One couplet ordered by a visitor, and where a running order stands.

#include <QDateTime>
#include <QString>

// The rest of a whole couplet set an order may ask for; empty texts are left out.
struct OrderSet {
    QString scroll;    // 横批
    double size = 120; // the characters of both lines and the scroll
    QString recipient; // 上款
    QString name;      // 下款: the writer's name, the date added when written
};

inline bool operator==(const OrderSet& a, const OrderSet& b) {
    return a.scroll == b.scroll && a.size == b.size && a.recipient == b.recipient &&
           a.name == b.name;
}

struct Order {
    QString id; // unique within the queue and its history
    QString upper;
    QString lower;
    bool held = false; // a held order is passed over until released
    OrderSet set;
};

inline bool operator==(const Order& a, const Order& b) {
    return a.id == b.id && a.upper == b.upper && a.lower == b.lower && a.held == b.held &&
           a.set == b.set;
}

// The order being written and the character its next cycle begins with.
struct OrderProgress {
    QString order_id;
    int line = 0;      // 0 the upper line, 1 the lower line
    int character = 0; // from 0, within the line
    double table_position = 0;
    QDateTime started; // when the order's first line began
};

inline bool operator==(const OrderProgress& a, const OrderProgress& b) {
    return a.order_id == b.order_id && a.line == b.line && a.character == b.character &&
           a.table_position == b.table_position && a.started == b.started;
}

// One written order.
struct HistoryEntry {
    Order order;
    QDateTime finished;
    double seconds = 0;   // from the first line's start to the end of the second
    QString preview_path; // a picture of the couplet's preview; empty when none was saved
};

inline bool operator==(const HistoryEntry& a, const HistoryEntry& b) {
    return a.order == b.order && a.finished == b.finished && a.seconds == b.seconds &&
           a.preview_path == b.preview_path;
}
