#pragma once

// The fleet's commands on one server link: orders go into one stream; every
// arm reads it as a consumer of one group, so each order goes to one arm and
// stays pending on it until acknowledged; an order pending on an arm silent
// past a bound is claimed by another. Each arm's state lives under a key of
// its own that expires unless refreshed.

#include "fleet/fleet_messages.h"
#include "fleet/redis_link.h"

#include <chrono>
#include <optional>
#include <vector>

struct FleetNames {
    QByteArray stream = "rozo:orders";
    QByteArray group = "rozo:arms";
    QByteArray refused = "rozo:orders:refused"; // entries that were not orders, and why
    QByteArray state_prefix = "rozo:arm:";
    QByteArray known = "rozo:arms:known"; // the names of every arm that joined
};

// One stream entry as read: its id and fields.
struct StreamEntry {
    QByteArray id;
    QList<QByteArray> fields;
};

struct TakenEntry {
    std::optional<StreamEntry> entry; // none: nothing to take now
    bool claimed = false;             // taken over from another arm
    QString error;                    // the link failed or the server refused
};

class FleetClient {
public:
    FleetClient(RedisLink& link, QByteArray consumer, FleetNames names = {});

    // The stream and its group, made when missing; empty when they exist.
    QString ensure_group();
    // Adds an order; its entry id, or why not.
    Parsed<QByteArray> submit(const QString& upper, const QString& lower, qint64 submitted_ms,
                              const OrderSet& set = {});

    // The next entry for this arm: one still pending on it (after its own
    // restart), else one pending past `claim_idle` on another arm, else a new
    // one, waiting up to `block` for it.
    TakenEntry take(std::chrono::milliseconds claim_idle, std::chrono::milliseconds block);
    // Whether the entry is still pending on this arm; if it is, its idle time
    // starts again, so no other arm claims it while this one writes.
    Parsed<bool> keep(const QByteArray& id);
    // Acknowledges an entry: no arm is given it again.
    QString acknowledge(const QByteArray& id);
    // Acknowledges an entry that is not an order and files it with why.
    QString refuse(const StreamEntry& entry, const QString& why);

    // Sets this arm's state under its key, expiring after `ttl`.
    QString publish(const ArmStatus& status, std::chrono::milliseconds ttl);
    // Every arm whose key has not expired, by name.
    Parsed<std::vector<ArmStatus>> arms();
    // The name of every arm that ever published its state here.
    Parsed<QStringList> known_arms();
    // Entries in the stream, and those read but not yet acknowledged.
    Parsed<std::pair<long long, long long>> counts();

    const QByteArray& consumer_name() const { return consumer; }
    const FleetNames& key_names() const { return names; }

private:
    std::optional<StreamEntry> first_entry(const RedisReply& entries) const;
    TakenEntry read_group(const QByteArray& from, std::optional<std::chrono::milliseconds> block);

    RedisLink& link;
    const QByteArray consumer;
    const FleetNames names;
};
