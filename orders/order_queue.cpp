#include "orders/order_queue.h"

#include <algorithm>

QString OrderQueue::add(QString upper, QString lower, OrderSet set) {
    QString id;
    do
        id = QString::number(next++);
    while (index_of(id) >= 0);
    list.push_back(Order{id, std::move(upper), std::move(lower), false, std::move(set)});
    return id;
}

bool OrderQueue::add_order(Order order) {
    if (order.id.isEmpty() || index_of(order.id) >= 0)
        return false;
    list.push_back(std::move(order));
    return true;
}

int OrderQueue::index_of(const QString& id) const {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return static_cast<int>(i);
    return -1;
}

bool OrderQueue::move(const QString& id, int index) {
    const int from = index_of(id);
    if (from < 0)
        return false;
    Order order = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    const int to = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + to, std::move(order));
    return true;
}

bool OrderQueue::remove(const QString& id) {
    const int at = index_of(id);
    if (at < 0)
        return false;
    list.erase(list.begin() + at);
    return true;
}

bool OrderQueue::set_held(const QString& id, bool held) {
    const int at = index_of(id);
    if (at < 0)
        return false;
    list[static_cast<size_t>(at)].held = held;
    return true;
}

std::optional<Order> OrderQueue::first_ready() const {
    for (const Order& order : list)
        if (!order.held)
            return order;
    return std::nullopt;
}

std::optional<Order> OrderQueue::find(const QString& id) const {
    const int at = index_of(id);
    if (at < 0)
        return std::nullopt;
    return list[static_cast<size_t>(at)];
}
