#pragma once

// What the orders keep across a crash, and its bytes on disk: the queue, the
// history and the running order's progress, under a checksum so a damaged or
// half-written copy is recognised. Pure.

#include "base/parsed.h"
#include "orders/order.h"
#include "orders/order_queue.h"

#include <QByteArray>

#include <optional>
#include <vector>

struct OrdersState {
    OrderQueue queue;
    std::vector<HistoryEntry> history;
    std::optional<OrderProgress> running; // the order being written, if one is
    qint64 sequence = 0;                  // grows by one with every save
};

// The journal's bytes: a first line naming the format, a second with the
// SHA-256 of the rest, then the state as JSON.
QByteArray encode_journal(const OrdersState& state);

// The state back, or why the bytes are not a whole journal.
Parsed<OrdersState> decode_journal(const QByteArray& bytes);
