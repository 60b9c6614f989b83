#pragma once

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>

// What ends a polling wait besides its own condition.
struct WaitStops {
    const std::atomic<bool>* cancelled = nullptr; // the calling job's cancellation
    const std::atomic<bool>* link_lost = nullptr; // the receiver's stop request
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    int max_checks = -1; // -1: no limit on the number of checks
};

enum class WaitEnd { done, cancelled, link_lost, timed_out };

// Checks `done`; then the stops; then runs `between` (such as sending a query)
// and pauses one period; and again. On the GUI thread the pause keeps serving
// queued events (messages from workers) but no operator input.
WaitEnd poll_until(const std::function<bool()>& done, std::chrono::milliseconds period,
                   const WaitStops& stops = {}, const std::function<void()>& between = {});

// One pause of the polling wait: sleeps on a worker, serves events on the GUI thread.
void pause_for(std::chrono::milliseconds period);
