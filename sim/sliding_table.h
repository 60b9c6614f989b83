#pragma once

namespace armsim {

// The sliding table: every command (enable, move to zero, position) keeps it busy for
// a fixed travel time; queries report where it stands only once it has stopped.
class SlidingTable {
public:
    explicit SlidingTable(double travel_time) : travel_time_(travel_time) {}

    void set_enable(bool on);
    void move_to_zero();
    void move_to(double position);
    void set_speed(int speed) { speed_ = speed; }

    void tick(double dt);

    // Query answers: at zero (item 5) and at the position last commanded (item 7).
    bool at_zero() const { return !moving() && position_ == 0.0; }
    bool in_position() const { return !moving() && position_ == target_; }

    bool moving() const { return remaining_ > 0; }
    bool enabled() const { return enabled_; }
    double position() const { return position_; }
    int speed() const { return speed_; }
    // Seconds until the current travel ends; 0 when standing.
    double remaining() const { return remaining_; }

private:
    void start(double target);

    double travel_time_;
    double remaining_ = 0;
    double position_ = 0;
    double target_ = 0;
    bool enabled_ = true;
    int speed_ = 0;
};

} // namespace armsim
