#pragma once

#include "base/wait_clock.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <functional>

class QEventLoop;

// Lets another thread end the current pause of a polling wait at once (the
// awaited report came, or the wait was cancelled), so the waiter acts on it
// without waiting out its period. On the GUI thread the pause keeps serving
// queued events and is ended by quitting its local event loop.
class WaitWakeup {
public:
    // From any thread: the pause going on, or the next one, ends at once.
    void wake();
    // Pauses up to `period`, less when woken.
    void pause(std::chrono::milliseconds period);

private:
    QMutex mutex;
    QWaitCondition woken_up;
    bool woken = false;
    QEventLoop* loop = nullptr; // the GUI thread's pause under way
};

// Wakeups on (the default) or off. Off, every pause runs its whole period, as
// plain polling does: the writing benchmark measures that too.
void set_wait_wakeups(bool enabled);

// What ends a polling wait besides its own condition.
struct WaitStops {
    const std::atomic<bool>* cancelled = nullptr; // the calling job's cancellation
    const std::atomic<bool>* link_lost = nullptr; // the receiver's stop request
    WaitDeadline deadline;                        // the caller's bound on the wait clock, if any
    int max_checks = -1;                          // -1: no limit on the number of checks
    WaitWakeup* wakeup = nullptr;                 // ends a pause early to re-check at once
    const std::atomic<bool>* halted = nullptr;    // the arm was stopped: ends as cancelled
};

// Limits a wait to `checks` checks `period` apart and to their time by the wait
// clock (which tests may move on), whichever ends it first; a tighter limit
// already in `stops` stays.
void limit_checks(WaitStops& stops, int checks, std::chrono::milliseconds period);

// Why a wait ended. `failed`: a step around the wait failed and the catch-all
// logged it (the motion waits); poll_until itself never ends so.
enum class WaitEnd { done, cancelled, link_lost, timed_out, failed };

// Checks `done`; then the stops; then runs `between` (such as sending a query)
// and pauses one period; and again. On the GUI thread the pause keeps serving
// queued events (messages from workers) but no operator input. With a wakeup,
// a pause ends as soon as `done` or a stop holds after a wake; the checks and
// `between` keep their period. A pause never outlasts the deadline by the wait
// clock, so a test that moves that clock on sees the wait end within a period.
WaitEnd poll_until(const std::function<bool()>& done, std::chrono::milliseconds period,
                   const WaitStops& stops = {}, const std::function<void()>& between = {});

// One pause of the polling wait: sleeps on a worker, serves events on the GUI thread.
void pause_for(std::chrono::milliseconds period);
