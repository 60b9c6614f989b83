#include "orders/orders_book.h"

OrdersBook::OrdersBook(QString path_in) : path(std::move(path_in)) {
    JournalLoad load = load_journal_file(path);
    current = std::move(load.state);
    issues = std::move(load.issues);
}

OrdersState OrdersBook::state() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return current;
}

QString OrdersBook::update(const std::function<void(OrdersState&)>& change) {
    const std::lock_guard<std::mutex> lock(mutex);
    OrdersState next = current;
    change(next);
    next.sequence = current.sequence + 1;
    if (QString why = save_journal_file(path, next); !why.isEmpty())
        return why;
    current = std::move(next);
    return {};
}
