#include "sliding_table.h"

namespace armsim {

void SlidingTable::start(double target) {
    target_ = target;
    remaining_ = travel_time_;
    if (remaining_ <= 0)
        position_ = target_;
}

void SlidingTable::set_enable(bool on) {
    enabled_ = on;
    start(target_); // the drive settles in place
}

void SlidingTable::move_to_zero() {
    start(0.0);
}

void SlidingTable::move_to(double position) {
    start(position);
}

void SlidingTable::tick(double dt) {
    if (remaining_ <= 0)
        return;
    remaining_ -= dt;
    if (remaining_ <= 0) {
        remaining_ = 0;
        position_ = target_;
    }
}

} // namespace armsim
