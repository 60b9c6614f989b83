#include "updates/rate_floor.h"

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
