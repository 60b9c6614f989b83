#pragma once

// What the fleet keeps on the server, as bytes: an order as a stream entry's
// fields, and an arm's state as the value of its key. Pure.

#include "base/parsed.h"
#include "orders/order.h"
#include "planning/typed_couplet.h"

#include <QByteArray>
#include <QList>
#include <QString>

// An order taken from the stream.
struct FleetOrder {
    QByteArray entry_id; // the stream entry's id, which names the order
    QString upper;
    QString lower;
    qint64 submitted_ms = 0; // when the tool submitted it (ms since the epoch)
    OrderSet set;
};

// The fields of an order's stream entry; the set's only where it asks for one.
QList<QByteArray> order_fields(const QString& upper, const QString& lower, qint64 submitted_ms,
                               const OrderSet& set = {});

// The order in an entry's fields (name, value, ...), checked as a typed
// couplet is; refused, with why, when the entry is not an order or not one
// this arm can write. An entry without the set's fields is a plain couplet.
Parsed<FleetOrder> decode_order(const QByteArray& entry_id, const QList<QByteArray>& fields,
                                const TypedCoupletLimits& limits);

struct ArmStatus {
    enum class Activity { idle, writing, waiting_for_paper, stalled, offline };
    QString name;
    Activity activity = Activity::idle;
    QByteArray order; // the entry id of the order in hand
    int written = 0;  // characters of the order written
    int total = 0;    // characters of the order
    qint64 at_ms = 0; // when the arm said so
};

QByteArray encode_status(const ArmStatus& status);
Parsed<ArmStatus> decode_status(const QByteArray& bytes);
// "空闲", "书写中 3/14", "等待换纸", "中断", "离线".
QString describe_activity(const ArmStatus& status);
