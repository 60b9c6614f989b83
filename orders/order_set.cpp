#include "orders/order_set.h"

#include "layout/lunar_date.h"

#include <QStringList>

bool asks_for_set(const OrderSet& set) {
    return !set.scroll.isEmpty() || !set.recipient.isEmpty() || !set.name.isEmpty() ||
           set.size != full_character_size;
}

std::optional<double> order_size_from(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return full_character_size;
    bool ok = false;
    const double size = t.toDouble(&ok);
    if (!ok || !(size >= least_character_size && size <= full_character_size))
        return std::nullopt;
    return size;
}

QString check_order_set(const QString& upper, const QString& lower, OrderSet& set,
                        const TypedCoupletLimits& limits, const QDate& date) {
    set.scroll = clean_couplet_line(set.scroll);
    set.recipient = clean_couplet_line(set.recipient);
    set.name = clean_couplet_line(set.name);
    if (!(set.size >= least_character_size && set.size <= full_character_size))
        return QStringLiteral("字号应在 %1 到 %2 之间")
            .arg(least_character_size)
            .arg(full_character_size);
    if (!asks_for_set(set))
        return QString();
    QStringList missing;
    if (limits.has_strokes)
        for (const uint c : (set.scroll + set.recipient + set.name).toUcs4()) {
            const QString text = QString::fromUcs4(&c, 1);
            if (!limits.has_strokes(c) && !missing.contains(text))
                missing << text;
        }
    if (!missing.isEmpty())
        return QStringLiteral("没有这些字的笔画数据：") + missing.join(QStringLiteral("、"));
    const Order order{QString(), upper, lower, false, set};
    const SetLayoutCheck laid = lay_out_set(order_set_request(
        order, clean_couplet_line(lunar_date_text(date)), limits.spacing.value_or(150)));
    return laid.layout ? QString() : laid.refusal;
}

SetRequest order_set_request(const Order& order, const QString& date_text, double spacing) {
    SetRequest r;
    r.upper = order.upper;
    r.lower = order.lower;
    r.scroll = order.set.scroll;
    r.line_size = order.set.size;
    r.scroll_size = order.set.size;
    r.recipient = order.set.recipient;
    if (!order.set.name.isEmpty())
        r.signature = date_text + order.set.name;
    r.spacing = spacing;
    return r;
}
