#include "fleet/fleet_client.h"

#include <algorithm>

namespace {

QString failure(const RedisLink& link, const RedisReply& reply) {
    return reply.kind == RedisReply::Kind::none ? link.last_error() : reply.describe();
}

QByteArray ms(std::chrono::milliseconds d) {
    return QByteArray::number(static_cast<qlonglong>(d.count()));
}

} // namespace

FleetClient::FleetClient(RedisLink& link_in, QByteArray consumer_in, FleetNames names_in)
    : link(link_in), consumer(std::move(consumer_in)), names(std::move(names_in)) {}

QString FleetClient::ensure_group() {
    // From 0: orders submitted before any arm joined are taken too.
    const RedisReply r =
        link.command({"XGROUP", "CREATE", names.stream, names.group, "0", "MKSTREAM"});
    if (r.kind == RedisReply::Kind::error && r.text.startsWith("BUSYGROUP"))
        return {};
    return r.failed() ? failure(link, r) : QString();
}

Parsed<QByteArray> FleetClient::submit(const QString& upper, const QString& lower,
                                       qint64 submitted_ms, const OrderSet& set) {
    QList<QByteArray> args{"XADD", names.stream, "*"};
    args += order_fields(upper, lower, submitted_ms, set);
    const RedisReply r = link.command(args);
    if (r.kind != RedisReply::Kind::text)
        return Parsed<QByteArray>::refused(failure(link, r));
    return r.text;
}

std::optional<StreamEntry> FleetClient::first_entry(const RedisReply& entries) const {
    for (const RedisReply& e : entries.elements) {
        // [id, [field, value, ...]]; a deleted entry has a nil field list.
        if (e.kind != RedisReply::Kind::array || e.elements.size() != 2)
            continue;
        StreamEntry entry;
        entry.id = e.elements[0].text;
        for (const RedisReply& f : e.elements[1].elements)
            entry.fields << f.text;
        return entry;
    }
    return std::nullopt;
}

TakenEntry FleetClient::read_group(const QByteArray& from,
                                   std::optional<std::chrono::milliseconds> block) {
    QList<QByteArray> args{"XREADGROUP", "GROUP", names.group, consumer, "COUNT", "1"};
    if (block)
        args << "BLOCK" << ms(*block);
    args << "STREAMS" << names.stream << from;
    const RedisReply r = link.command(args);
    TakenEntry taken;
    if (r.kind == RedisReply::Kind::nil)
        return taken;
    if (r.kind != RedisReply::Kind::array) {
        taken.error = failure(link, r);
        return taken;
    }
    // [[stream, [entries]]]
    for (const RedisReply& stream : r.elements)
        if (stream.elements.size() == 2)
            if (std::optional<StreamEntry> e = first_entry(stream.elements[1]))
                taken.entry = e;
    return taken;
}

TakenEntry FleetClient::take(std::chrono::milliseconds claim_idle,
                             std::chrono::milliseconds block) {
    TakenEntry own = read_group("0", std::nullopt);
    if (own.entry || !own.error.isEmpty())
        return own;
    const RedisReply claim = link.command(
        {"XAUTOCLAIM", names.stream, names.group, consumer, ms(claim_idle), "0-0", "COUNT", "1"});
    if (claim.kind != RedisReply::Kind::array || claim.elements.size() < 2) {
        TakenEntry taken;
        taken.error = failure(link, claim);
        return taken;
    }
    if (std::optional<StreamEntry> e = first_entry(claim.elements[1])) {
        TakenEntry taken;
        taken.entry = e;
        taken.claimed = true;
        return taken;
    }
    return read_group(">", block);
}

Parsed<bool> FleetClient::keep(const QByteArray& id) {
    const RedisReply pending = link.command({"XPENDING", names.stream, names.group, id, id, "1"});
    if (pending.kind != RedisReply::Kind::array)
        return Parsed<bool>::refused(failure(link, pending));
    // [[id, consumer, idle, deliveries]]
    const bool mine = !pending.elements.empty() && pending.elements[0].elements.size() >= 2 &&
                      pending.elements[0].elements[1].text == consumer;
    if (!mine)
        return false;
    const RedisReply claim =
        link.command({"XCLAIM", names.stream, names.group, consumer, "0", id, "JUSTID"});
    if (claim.kind != RedisReply::Kind::array)
        return Parsed<bool>::refused(failure(link, claim));
    return !claim.elements.empty();
}

QString FleetClient::acknowledge(const QByteArray& id) {
    const RedisReply r = link.command({"XACK", names.stream, names.group, id});
    return r.kind == RedisReply::Kind::integer ? QString() : failure(link, r);
}

QString FleetClient::refuse(const StreamEntry& entry, const QString& why) {
    QList<QByteArray> args{"XADD",  names.refused, "MAXLEN", "~",      "1000", "*",
                           "entry", entry.id,      "arm",    consumer, "why",  why.toUtf8()};
    const RedisReply filed = link.command(args);
    if (filed.failed())
        return failure(link, filed);
    return acknowledge(entry.id);
}

QString FleetClient::publish(const ArmStatus& status, std::chrono::milliseconds ttl) {
    const RedisReply r =
        link.command({"SET", names.state_prefix + consumer, encode_status(status), "PX", ms(ttl)});
    if (r.kind != RedisReply::Kind::status)
        return failure(link, r);
    const RedisReply known = link.command({"SADD", names.known, consumer});
    return known.kind == RedisReply::Kind::integer ? QString() : failure(link, known);
}

Parsed<QStringList> FleetClient::known_arms() {
    const RedisReply r = link.command({"SMEMBERS", names.known});
    if (r.kind != RedisReply::Kind::array)
        return Parsed<QStringList>::refused(failure(link, r));
    QStringList out;
    for (const RedisReply& e : r.elements)
        out << QString::fromUtf8(e.text);
    return out;
}

Parsed<std::vector<ArmStatus>> FleetClient::arms() {
    std::vector<ArmStatus> out;
    QByteArray cursor = "0";
    do {
        const RedisReply r =
            link.command({"SCAN", cursor, "MATCH", names.state_prefix + "*", "COUNT", "100"});
        if (r.kind != RedisReply::Kind::array || r.elements.size() != 2)
            return Parsed<std::vector<ArmStatus>>::refused(failure(link, r));
        cursor = r.elements[0].text;
        QList<QByteArray> get{"MGET"};
        for (const RedisReply& key : r.elements[1].elements)
            get << key.text;
        if (get.size() == 1)
            continue;
        const RedisReply values = link.command(get);
        if (values.kind != RedisReply::Kind::array)
            return Parsed<std::vector<ArmStatus>>::refused(failure(link, values));
        for (const RedisReply& v : values.elements)
            if (v.kind == RedisReply::Kind::text)
                if (const Parsed<ArmStatus> s = decode_status(v.text))
                    out.push_back(*s);
    } while (cursor != "0");
    std::sort(out.begin(), out.end(),
              [](const ArmStatus& a, const ArmStatus& b) { return a.name < b.name; });
    return out;
}

Parsed<std::pair<long long, long long>> FleetClient::counts() {
    const RedisReply length = link.command({"XLEN", names.stream});
    if (length.kind != RedisReply::Kind::integer)
        return Parsed<std::pair<long long, long long>>::refused(failure(link, length));
    const RedisReply pending = link.command({"XPENDING", names.stream, names.group});
    if (pending.kind == RedisReply::Kind::error && pending.text.startsWith("NOGROUP"))
        return std::make_pair(length.integer, 0LL);
    if (pending.kind != RedisReply::Kind::array || pending.elements.empty())
        return Parsed<std::pair<long long, long long>>::refused(failure(link, pending));
    return std::make_pair(length.integer, pending.elements[0].integer);
}
