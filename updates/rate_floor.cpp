#include "updates/rate_floor.h"

#include <atomic>

namespace {

std::atomic<qint64> window_setting{floor_window_ms};

// The floor's bytes over `window_ms` at the rate of the default window.
qint64 bytes_over(qint64 window_ms) {
    return floor_window_bytes * window_ms / floor_window_ms;
}

} // namespace

void set_rate_floor_window_ms(qint64 window_ms) {
    window_setting = window_ms;
}

qint64 rate_floor_window_ms() {
    return window_setting;
}

RateFloor::RateFloor() : window_ms_(rate_floor_window_ms()) {
    window_bytes_ = bytes_over(window_ms_);
}

RateFloor::RateFloor(qint64 window_bytes, qint64 window_ms)
    : window_bytes_(window_bytes), window_ms_(window_ms) {}

void RateFloor::start(qint64 now_ms) {
    window_start_ = now_ms;
    window_received_ = 0;
}

bool RateFloor::missed(qint64 now_ms) {
    if (now_ms - window_start_ < window_ms_)
        return false;
    if (window_received_ < window_bytes_)
        return true;
    start(now_ms);
    return false;
}
