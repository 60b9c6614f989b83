#pragma once

#include <QtGlobal>

// The least a server must send while we wait for it: at least 30 KiB in every
// 30 s (1 KiB/s), so that a server that drips bytes, each within the per-step
// time-out, cannot hold a fetch for ever.
constexpr qint64 floor_window_ms = 30 * 1000;
constexpr qint64 floor_window_bytes = 30 * 1024;

// The window of every RateFloor made without arguments, process-wide:
// floor_window_ms unless changed. Its bytes follow at the same 1 KiB/s, so a
// shorter window (a test of a dripping server) keeps the floor's rate.
void set_rate_floor_window_ms(qint64 window_ms);
qint64 rate_floor_window_ms();

// Counts the bytes received in consecutive windows and tells when a whole
// window passed with fewer than the floor. Pure: the caller gives the time.
class RateFloor {
public:
    // The floor over the process-wide window (rate_floor_window_ms()).
    RateFloor();
    RateFloor(qint64 window_bytes, qint64 window_ms);
    // Begins a measurement at `now_ms`.
    void start(qint64 now_ms);
    // Counts received bytes.
    void add(qint64 bytes) { window_received_ += bytes; }
    // Whether the window that began last has ended with fewer bytes than the
    // floor; when it ended above the floor, the next window begins at `now_ms`.
    bool missed(qint64 now_ms);
    qint64 window_bytes() const { return window_bytes_; }
    qint64 window_ms() const { return window_ms_; }

private:
    qint64 window_bytes_;
    qint64 window_ms_;
    qint64 window_start_ = 0;
    qint64 window_received_ = 0;
};
