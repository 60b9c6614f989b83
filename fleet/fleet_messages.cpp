#include "fleet/fleet_messages.h"

#include "orders/order_set.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr const char* activity_names[] = {"idle", "writing", "paper", "stalled", "offline"};

} // namespace

QList<QByteArray> order_fields(const QString& upper, const QString& lower, qint64 submitted_ms,
                               const OrderSet& set) {
    QList<QByteArray> fields{
        "kind",  "couplet",      "upper",     upper.toUtf8(),
        "lower", lower.toUtf8(), "submitted", QByteArray::number(submitted_ms)};
    if (!set.scroll.isEmpty())
        fields << "scroll" << set.scroll.toUtf8();
    if (set.size != OrderSet{}.size)
        fields << "size" << QByteArray::number(set.size);
    if (!set.recipient.isEmpty())
        fields << "recipient" << set.recipient.toUtf8();
    if (!set.name.isEmpty())
        fields << "name" << set.name.toUtf8();
    return fields;
}

Parsed<FleetOrder> decode_order(const QByteArray& entry_id, const QList<QByteArray>& fields,
                                const TypedCoupletLimits& limits) {
    if (fields.size() % 2 != 0)
        return Parsed<FleetOrder>::refused(QStringLiteral("the entry's fields are not pairs"));
    QByteArray kind;
    std::optional<QString> upper;
    std::optional<QString> lower;
    qint64 submitted = 0;
    OrderSet set;
    QString size_text;
    for (int i = 0; i < fields.size(); i += 2) {
        const QByteArray& name = fields[i];
        const QByteArray& value = fields[i + 1];
        if (name == "kind")
            kind = value;
        else if (name == "upper")
            upper = QString::fromUtf8(value);
        else if (name == "lower")
            lower = QString::fromUtf8(value);
        else if (name == "submitted")
            submitted = value.toLongLong();
        else if (name == "scroll")
            set.scroll = QString::fromUtf8(value);
        else if (name == "size")
            size_text = QString::fromUtf8(value);
        else if (name == "recipient")
            set.recipient = QString::fromUtf8(value);
        else if (name == "name")
            set.name = QString::fromUtf8(value);
    }
    if (kind != "couplet" || !upper || !lower)
        return Parsed<FleetOrder>::refused(
            QStringLiteral("the entry is not an order (no kind couplet with upper and lower)"));
    const TypedCoupletCheck check = check_typed_couplet(*upper, *lower, limits);
    if (!check.couplet)
        return Parsed<FleetOrder>::refused(
            QStringLiteral("the order cannot be written: %1").arg(check.refusal));
    const std::optional<double> size = order_size_from(size_text);
    if (!size)
        return Parsed<FleetOrder>::refused(
            QStringLiteral("the order's size is not a number from %1 to %2")
                .arg(least_character_size)
                .arg(full_character_size));
    set.size = *size;
    const QString set_refusal = check_order_set(check.couplet->upper, check.couplet->lower, set,
                                                limits, QDate::currentDate());
    if (!set_refusal.isEmpty())
        return Parsed<FleetOrder>::refused(
            QStringLiteral("the order cannot be written: %1").arg(set_refusal));
    return FleetOrder{entry_id, check.couplet->upper, check.couplet->lower, submitted, set};
}

QByteArray encode_status(const ArmStatus& s) {
    const QJsonObject o{{"name", s.name},
                        {"state", activity_names[static_cast<int>(s.activity)]},
                        {"order", QString::fromLatin1(s.order)},
                        {"written", s.written},
                        {"total", s.total},
                        {"at", QString::number(s.at_ms)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Parsed<ArmStatus> decode_status(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return Parsed<ArmStatus>::refused(QStringLiteral("an arm's state is not JSON"));
    const QJsonObject o = doc.object();
    ArmStatus s;
    s.name = o.value("name").toString();
    const QString state = o.value("state").toString();
    bool known = false;
    for (int i = 0; i < 4; ++i)
        if (state == QLatin1String(activity_names[i])) {
            s.activity = static_cast<ArmStatus::Activity>(i);
            known = true;
        }
    if (!known || s.name.isEmpty())
        return Parsed<ArmStatus>::refused(QStringLiteral("an arm's state names no arm or state"));
    s.order = o.value("order").toString().toLatin1();
    s.written = o.value("written").toInt();
    s.total = o.value("total").toInt();
    s.at_ms = o.value("at").toString().toLongLong();
    return s;
}

QString describe_activity(const ArmStatus& s) {
    switch (s.activity) {
    case ArmStatus::Activity::idle:
        return QStringLiteral("空闲");
    case ArmStatus::Activity::writing:
        return QStringLiteral("书写中 %1/%2").arg(s.written).arg(s.total);
    case ArmStatus::Activity::waiting_for_paper:
        return QStringLiteral("等待换纸");
    case ArmStatus::Activity::stalled:
        return QStringLiteral("中断");
    case ArmStatus::Activity::offline:
        break;
    }
    return QStringLiteral("离线");
}
