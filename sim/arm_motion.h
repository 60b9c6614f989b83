#pragma once

#include "sim_config.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace armsim {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

constexpr Vec3 zero_position{0, -247, 144};

// One straight piece of the brush's travel, as tick() carried it out.
struct Move {
    Vec3 from;
    Vec3 to;
};

// The arm's motion: a queue of point movements, returns to zero and paths, carried
// out in order, point by point, at a fixed speed, and the count of completed paths.
// A point outside the reach box is never moved to: the arm halts where it stands and
// raises its out-of-reach flag until the queue is dropped. From the end of one path to
// the start of the next the brush is lifted by the pen-lift height. Like a real
// arm's control cycle, a motion received between two status reports starts only
// once the next report has gone out, so that report still shows where the arm
// stood when the command came.
class ArmMotion {
public:
    ArmMotion(double speed, const ReachBox& reach) : speed_(speed), reach_(reach) {}

    void move_absolute(Vec3 target);
    void move_relative(Vec3 offset); // from the position where the move begins
    void move_to_zero() { move_absolute(zero_position); }

    // Paths arrive in pieces: a start, points packets, an end. A path whose number is 1
    // begins a new character, so the completed count starts again from 0. A start that
    // arrives while the previous path still waits for its end closes that path.
    void path_start(std::uint16_t number, Vec3 start);
    void path_points(const std::vector<Vec3>& points);
    void path_end();

    // Between two paths the brush travels this much above the higher of the two ends.
    void set_pen_lift(double height) { pen_lift_ = height; }
    double pen_lift() const { return pen_lift_; }

    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    // Drops every pending motion, the current one included; ends a pause and a halt.
    void stop();

    // A status report has gone out: the motions received before it may start.
    void report_sent();

    // Advances the motion by dt seconds (nothing while paused or halted).
    void tick(double dt);

    // The pieces travelled since the last call, in order.
    std::vector<Move> take_moves();

    Vec3 position() const { return position_; }
    double speed() const { return speed_; }
    std::uint16_t completed_paths() const { return completed_; }
    bool paused() const { return paused_; }
    bool out_of_reach() const { return out_of_reach_; }
    bool idle() const { return jobs_.empty(); }

private:
    enum class Kind { absolute, relative, path };
    struct Job {
        Kind kind = Kind::absolute;
        Vec3 target;                // absolute target or relative offset
        std::deque<Vec3> waypoints; // path: start point, then every point
        bool closed = true;         // path: the end has been received
        bool started = false;
        bool held = true;        // received after the last status report
        unsigned generation = 0; // path: the character it belongs to
    };

    Job* open_path();
    void lift_before(Job& path);
    void check_reach(Vec3 p);
    // Moves toward the job's next point within budget; true when the job is finished.
    bool advance(Job& job, double& budget);
    bool step_toward(Vec3 target, double& budget);

    double speed_;
    ReachBox reach_;
    Vec3 position_ = zero_position;
    std::deque<Job> jobs_;
    std::vector<Move> moves_;
    double pen_lift_ = 20;
    bool paused_ = false;
    bool out_of_reach_ = false;
    bool after_path_ = false; // the last job carried out was a path
    std::uint16_t completed_ = 0;
    unsigned generation_ = 0;
};

} // namespace armsim
