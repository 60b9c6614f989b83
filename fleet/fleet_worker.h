#pragma once

// One arm's member of the fleet, on a thread of its own: keeps the link to
// the server (reconnecting with back-off), publishes the arm's state, takes
// an order when the controller is ready for one, keeps the order in hand
// pending on this arm while it is written, and acknowledges it once written.
// What the controller reports is kept across a lost link and sent when the
// server is back.

#include "fleet/fleet_client.h"
#include "fleet/fleet_settings.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class FleetWorker : public QThread {
    Q_OBJECT
public:
    // How often the state is published and the order in hand kept; the state
    // key lives three periods.
    static constexpr std::chrono::milliseconds period{1000};
    // The first wait before reconnecting, and the longest.
    static constexpr std::chrono::milliseconds first_backoff{500};
    static constexpr std::chrono::milliseconds longest_backoff{30000};

    FleetWorker(FleetSettings settings, TypedCoupletLimits limits, QObject* parent = nullptr);
    ~FleetWorker() override;

    // From any thread: the controller is ready for an order (or no longer).
    void set_ready(bool ready);
    // The arm's state to publish.
    void set_status(ArmStatus::Activity activity, const QByteArray& order, int written, int total);
    // The order is written: acknowledge it (kept until the server takes it).
    void order_written(const QByteArray& entry_id);
    // An order the controller already holds (continued after a restart): keep it pending here.
    void hold(const QByteArray& entry_id);
    // Lets go of an order this arm cannot finish: no longer kept, so another
    // arm claims it once it has been silent past the bound.
    void release(const QByteArray& entry_id);
    // Ends the thread at its next step.
    void request_stop();

    // The wait before the next attempt after one of `current`.
    static std::chrono::milliseconds next_backoff(std::chrono::milliseconds current);

    // A new order for this arm (`claimed`: taken over from a silent arm).
    struct Arrival {
        FleetOrder order;
        bool claimed = false;
    };
    // The orders that arrived since the last call, oldest first.
    std::vector<Arrival> take_arrivals();

signals:
    // Orders have arrived: take_arrivals gives them (handed over under the
    // worker's lock, not copied through the event queue).
    void orders_arrived();
    // The order in hand was claimed by another arm: stop writing it.
    void order_lost(const QByteArray& entry_id);
    // The link came up, or went down and why (a text for the log, no password).
    void connection_changed(bool connected, const QString& why);

protected:
    void run() override;

private:
    // One round while connected; false when the link failed.
    bool serve(FleetClient& client);
    void pause(std::chrono::milliseconds length);

    const FleetSettings settings;
    const TypedCoupletLimits limits;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool ready = false;
    ArmStatus status;
    QByteArray in_hand;
    std::deque<QByteArray> to_acknowledge;
    std::vector<Arrival> arrivals;
};
