#include "fleet/fleet_worker.h"

#include "base/guarded.h"
#include "base/wait_clock.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

FleetWorker::FleetWorker(FleetSettings settings_in, TypedCoupletLimits limits_in, QObject* parent)
    : QThread(parent), settings(std::move(settings_in)), limits(std::move(limits_in)) {
    status.name = settings.name;
}

FleetWorker::~FleetWorker() {
    request_stop();
    wait();
}

std::chrono::milliseconds FleetWorker::next_backoff(std::chrono::milliseconds current) {
    return std::clamp(current * 2, first_backoff, longest_backoff);
}

std::vector<FleetWorker::Arrival> FleetWorker::take_arrivals() {
    const std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(arrivals, {});
}

void FleetWorker::set_ready(bool r) {
    const std::lock_guard<std::mutex> lock(mutex);
    ready = r;
    changed.notify_all();
}

void FleetWorker::set_status(ArmStatus::Activity activity, const QByteArray& order, int written,
                             int total) {
    const std::lock_guard<std::mutex> lock(mutex);
    status.activity = activity;
    status.order = order;
    status.written = written;
    status.total = total;
}

void FleetWorker::order_written(const QByteArray& entry_id) {
    const std::lock_guard<std::mutex> lock(mutex);
    to_acknowledge.push_back(entry_id);
    if (in_hand == entry_id)
        in_hand.clear();
    changed.notify_all();
}

void FleetWorker::hold(const QByteArray& entry_id) {
    const std::lock_guard<std::mutex> lock(mutex);
    in_hand = entry_id;
}

void FleetWorker::release(const QByteArray& entry_id) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (in_hand == entry_id)
        in_hand.clear();
    ready = false;
}

void FleetWorker::request_stop() {
    const std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    changed.notify_all();
}

void FleetWorker::pause(std::chrono::milliseconds length) {
    // Bounded on the wait clock, so a test moving it on ends the pause at once.
    const WaitDeadline until(length);
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping && !until.has_expired())
        changed.wait_for(lock, std::min(until.remaining(), std::chrono::milliseconds(50)));
}

void FleetWorker::run() {
    std::chrono::milliseconds backoff{0};
    RedisLink link;
    FleetClient client(link, settings.name.toUtf8());
    bool connected = false;
    while (true) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                break;
        }
        if (!link.is_open()) {
            QString why = link.open(settings.endpoint);
            if (why.isEmpty())
                why = client.ensure_group();
            if (!why.isEmpty()) {
                link.close();
                if (connected || backoff.count() == 0)
                    emit connection_changed(false, why);
                connected = false;
                backoff = next_backoff(backoff);
                log_info(QStringLiteral("fleet: %1; trying again in %2 ms")
                             .arg(why)
                             .arg(backoff.count()));
                pause(backoff);
                continue;
            }
            backoff = std::chrono::milliseconds(0);
            connected = true;
            emit connection_changed(true, QString());
        }
        if (!serve(client)) {
            const QString why = link.last_error();
            link.close();
            connected = false;
            emit connection_changed(false, why);
            backoff = first_backoff;
            pause(backoff);
        }
    }
    // A last word: this arm goes offline at once rather than when its key lapses.
    if (link.is_open())
        link.command({"DEL", client.key_names().state_prefix + client.consumer_name()});
}

bool FleetWorker::serve(FleetClient& client) {
    ArmStatus now;
    QByteArray holding;
    bool wants = false;
    std::deque<QByteArray> acks;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        now = status;
        holding = in_hand;
        wants = ready && in_hand.isEmpty();
        acks = to_acknowledge;
    }
    for (const QByteArray& id : acks) {
        if (!client.acknowledge(id).isEmpty())
            return false;
        const std::lock_guard<std::mutex> lock(mutex);
        to_acknowledge.pop_front();
    }
    now.at_ms = QDateTime::currentMSecsSinceEpoch();
    if (!client.publish(now, 3 * period).isEmpty())
        return false;
    if (!holding.isEmpty()) {
        const Parsed<bool> kept = client.keep(holding);
        if (!kept)
            return false;
        if (!*kept) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (in_hand == holding)
                    in_hand.clear();
            }
            log_info(QStringLiteral("fleet: order %1 is no longer pending on this arm")
                         .arg(QString::fromLatin1(holding)));
            emit order_lost(holding);
        }
        pause(period);
        return true;
    }
    if (!wants) {
        pause(period);
        return true;
    }
    const TakenEntry taken = client.take(settings.claim_after, period);
    if (!taken.error.isEmpty())
        return false;
    if (!taken.entry)
        return true;
    const Parsed<FleetOrder> order = decode_order(taken.entry->id, taken.entry->fields, limits);
    if (!order) {
        log_info(QStringLiteral("fleet: entry %1 refused: %2")
                     .arg(QString::fromLatin1(taken.entry->id), order.error()));
        return client.refuse(*taken.entry, order.error()).isEmpty();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        in_hand = order->entry_id;
        ready = false;
        arrivals.push_back(Arrival{*order, taken.claimed});
    }
    emit orders_arrived();
    return true;
}
