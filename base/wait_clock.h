#pragma once

// The clock that the controller's waits measure their bounds by: the steady
// clock plus an offset that only tests move. A test of a 10 s bound moves the
// clock on past it and sees the wait end at once, while pauses, the arm and
// the port keep real time. In the program the offset stays 0.

#include <chrono>

namespace wait_clock {

// The steady clock's time plus the offset.
std::chrono::milliseconds now();

// Tests only: moves the clock on by `by` for every thread at once.
void advance(std::chrono::milliseconds by);

// Tests only: back to the steady clock (offset 0).
void reset();

// Tests only: resets the clock when the scope ends, also when a check fails.
class ResetOnExit {
public:
    ResetOnExit() = default;
    ~ResetOnExit() { reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;
};

} // namespace wait_clock

// A wait's bound on the wait clock: forever unless made from a duration.
class WaitDeadline {
public:
    WaitDeadline() = default;
    // Ends `bound` from now; at once when `bound` is not positive.
    explicit WaitDeadline(std::chrono::milliseconds bound);

    bool is_forever() const { return endless; }
    bool has_expired() const;
    // What is left of the bound, 0 once it has expired; the largest duration when forever.
    std::chrono::milliseconds remaining() const;
    // The deadline that comes first of this one and `other`.
    WaitDeadline earlier(const WaitDeadline& other) const;

private:
    bool endless = true;
    std::chrono::milliseconds end{0}; // on the wait clock
};
