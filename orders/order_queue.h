#pragma once

// The queue of orders in the order they are written. Pure.

#include "orders/order.h"

#include <optional>
#include <vector>

class OrderQueue {
public:
    // Appends an order under a new id ("1", "2", ...); returns that id.
    QString add(QString upper, QString lower, OrderSet set = {});
    // Appends an order that already has an id (one read back or from the fleet);
    // false when the id is taken.
    bool add_order(Order order);
    // Moves an order to `index` (clamped to the queue); false when it is not there.
    bool move(const QString& id, int index);
    bool remove(const QString& id);
    bool set_held(const QString& id, bool held);
    // The first order not held, or none.
    std::optional<Order> first_ready() const;
    std::optional<Order> find(const QString& id) const;
    int index_of(const QString& id) const; // -1 when absent

    const std::vector<Order>& orders() const { return list; }
    // The number the next new id takes; kept so ids are not reused after a restart.
    qint64 next_number() const { return next; }
    void set_next_number(qint64 number) { next = number; }

private:
    std::vector<Order> list;
    qint64 next = 1;
};
