#include "base/wait_clock.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<long long> offset_ms{0};

} // namespace

namespace wait_clock {

std::chrono::milliseconds now() {
    const auto steady = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return steady + std::chrono::milliseconds(offset_ms.load());
}

void advance(std::chrono::milliseconds by) {
    offset_ms += by.count();
}

void reset() {
    offset_ms = 0;
}

} // namespace wait_clock

WaitDeadline::WaitDeadline(std::chrono::milliseconds bound) : endless(false) {
    const std::chrono::milliseconds from = wait_clock::now();
    // A bound too long to add saturates: the deadline is as good as forever.
    end = from +
          std::clamp(bound, std::chrono::milliseconds(0), std::chrono::milliseconds::max() - from);
}

bool WaitDeadline::has_expired() const {
    return !endless && wait_clock::now() >= end;
}

std::chrono::milliseconds WaitDeadline::remaining() const {
    if (endless)
        return std::chrono::milliseconds::max();
    return std::max(end - wait_clock::now(), std::chrono::milliseconds(0));
}

WaitDeadline WaitDeadline::earlier(const WaitDeadline& other) const {
    if (endless)
        return other;
    if (other.endless)
        return *this;
    return end <= other.end ? *this : other;
}
