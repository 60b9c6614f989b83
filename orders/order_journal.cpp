#include "orders/order_journal.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr char magic[] = "rozo-orders-journal 1";

QJsonObject order_json(const Order& order) {
    QJsonObject o{
        {"id", order.id}, {"upper", order.upper}, {"lower", order.lower}, {"held", order.held}};
    if (!order.set.scroll.isEmpty())
        o.insert("scroll", order.set.scroll);
    if (order.set.size != OrderSet{}.size)
        o.insert("size", order.set.size);
    if (!order.set.recipient.isEmpty())
        o.insert("recipient", order.set.recipient);
    if (!order.set.name.isEmpty())
        o.insert("name", order.set.name);
    return o;
}

// A journal written before orders had sets reads as plain couplets.
Order order_from(const QJsonObject& o) {
    return Order{o.value("id").toString(), o.value("upper").toString(), o.value("lower").toString(),
                 o.value("held").toBool(),
                 OrderSet{o.value("scroll").toString(), o.value("size").toDouble(OrderSet{}.size),
                          o.value("recipient").toString(), o.value("name").toString()}};
}

QString time_text(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime time_from(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

QByteArray digest(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray encode_journal(const OrdersState& state) {
    QJsonArray queue;
    for (const Order& order : state.queue.orders())
        queue.append(order_json(order));
    QJsonArray history;
    for (const HistoryEntry& entry : state.history)
        history.append(QJsonObject{{"order", order_json(entry.order)},
                                   {"finished", time_text(entry.finished)},
                                   {"seconds", entry.seconds},
                                   {"preview", entry.preview_path}});
    QJsonObject root{{"sequence", QString::number(state.sequence)},
                     {"next", QString::number(state.queue.next_number())},
                     {"queue", queue},
                     {"history", history}};
    if (state.running) {
        const OrderProgress& p = *state.running;
        root.insert("running", QJsonObject{{"order", p.order_id},
                                           {"line", p.line},
                                           {"character", p.character},
                                           {"table", p.table_position},
                                           {"started", time_text(p.started)}});
    }
    const QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Compact) + "\n";
    return QByteArray(magic) + "\nsha256 " + digest(body) + "\n" + body;
}

Parsed<OrdersState> decode_journal(const QByteArray& bytes) {
    const int first = bytes.indexOf('\n');
    const int second = first < 0 ? -1 : bytes.indexOf('\n', first + 1);
    if (first < 0 || second < 0 || bytes.left(first) != magic)
        return Parsed<OrdersState>::refused(QStringLiteral("not an orders journal"));
    const QByteArray sum_line = bytes.mid(first + 1, second - first - 1);
    const QByteArray body = bytes.mid(second + 1);
    if (!sum_line.startsWith("sha256 ") || sum_line.mid(7) != digest(body))
        return Parsed<OrdersState>::refused(
            QStringLiteral("the journal's checksum does not match (damaged or half written)"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (!doc.isObject())
        return Parsed<OrdersState>::refused(
            QStringLiteral("the journal is not JSON: %1").arg(error.errorString()));
    const QJsonObject root = doc.object();
    OrdersState state;
    bool ok_sequence = false;
    bool ok_next = false;
    state.sequence = root.value("sequence").toString().toLongLong(&ok_sequence);
    const qint64 next = root.value("next").toString().toLongLong(&ok_next);
    if (!ok_sequence || !ok_next || next < 1)
        return Parsed<OrdersState>::refused(QStringLiteral("the journal has no sequence"));
    for (const QJsonValue& v : root.value("queue").toArray())
        if (!state.queue.add_order(order_from(v.toObject())))
            return Parsed<OrdersState>::refused(
                QStringLiteral("the journal's queue repeats or lacks an id"));
    state.queue.set_next_number(next);
    for (const QJsonValue& v : root.value("history").toArray()) {
        const QJsonObject o = v.toObject();
        state.history.push_back(
            HistoryEntry{order_from(o.value("order").toObject()), time_from(o.value("finished")),
                         o.value("seconds").toDouble(), o.value("preview").toString()});
    }
    if (root.contains("running")) {
        const QJsonObject r = root.value("running").toObject();
        OrderProgress p;
        p.order_id = r.value("order").toString();
        p.line = r.value("line").toInt(-1);
        p.character = r.value("character").toInt(-1);
        p.table_position = r.value("table").toDouble();
        p.started = time_from(r.value("started"));
        if (p.order_id.isEmpty() || p.line < 0 || p.line > 1 || p.character < 0)
            return Parsed<OrdersState>::refused(
                QStringLiteral("the journal's running order is not whole"));
        state.running = p;
    }
    return state;
}
