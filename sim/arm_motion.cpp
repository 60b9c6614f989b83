#include "arm_motion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace armsim {

void ArmMotion::check_reach(Vec3 p) {
    if (!reach_.contains(p.x, p.y, p.z))
        out_of_reach_ = true;
}

void ArmMotion::report_sent() {
    for (Job& job : jobs_)
        job.held = false;
}

void ArmMotion::move_absolute(Vec3 target) {
    check_reach(target);
    Job job;
    job.kind = Kind::absolute;
    job.target = target;
    jobs_.push_back(job);
}

void ArmMotion::move_relative(Vec3 offset) {
    Job job;
    job.kind = Kind::relative;
    job.target = offset;
    jobs_.push_back(job);
}

void ArmMotion::path_start(std::uint16_t number, Vec3 start) {
    if (Job* previous = open_path())
        previous->closed = true;
    if (number == 1) {
        completed_ = 0;
        ++generation_; // paths of the character before no longer count
    }
    check_reach(start);
    Job job;
    job.kind = Kind::path;
    job.waypoints.push_back(start);
    job.closed = false;
    job.generation = generation_;
    jobs_.push_back(job);
}

ArmMotion::Job* ArmMotion::open_path() {
    if (jobs_.empty() || jobs_.back().kind != Kind::path || jobs_.back().closed)
        return nullptr;
    return &jobs_.back();
}

void ArmMotion::path_points(const std::vector<Vec3>& points) {
    Job* job = open_path();
    if (job == nullptr)
        return;
    for (const Vec3& p : points)
        check_reach(p);
    job->waypoints.insert(job->waypoints.end(), points.begin(), points.end());
}

void ArmMotion::path_end() {
    if (Job* job = open_path())
        job->closed = true;
}

void ArmMotion::stop() {
    jobs_.clear();
    after_path_ = false;
    paused_ = false;
    out_of_reach_ = false;
}

std::vector<Move> ArmMotion::take_moves() {
    return std::exchange(moves_, {});
}

bool ArmMotion::step_toward(Vec3 target, double& budget) {
    const Vec3 from = position_;
    const double dx = target.x - from.x;
    const double dy = target.y - from.y;
    const double dz = target.z - from.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    bool arrived = true;
    if (distance <= budget) {
        position_ = target;
        budget -= distance;
    } else {
        const double f = budget / distance;
        position_ = Vec3{from.x + dx * f, from.y + dy * f, from.z + dz * f};
        budget = 0;
        arrived = false;
    }
    if (distance > 0)
        moves_.push_back(Move{from, position_});
    return arrived;
}

// Up from the end of the path before, across, and down onto this path's start. The
// first path after other motion is come to from above as well: across at the height
// the brush stands (at least the pen-lift height above the start), then straight down,
// so the brush never slants into the paper.
void ArmMotion::lift_before(Job& path) {
    if (path.waypoints.empty())
        return;
    const Vec3 start = path.waypoints.front();
    if (after_path_) {
        if (pen_lift_ <= 0)
            return;
        const double z = std::max(position_.z, start.z) + pen_lift_;
        path.waypoints.push_front(Vec3{start.x, start.y, z});
        path.waypoints.push_front(Vec3{position_.x, position_.y, z});
        return;
    }
    if (position_.x == start.x && position_.y == start.y)
        return; // right above or below it: straight there
    const double z = std::max(position_.z, start.z + std::max(pen_lift_, 0.0));
    path.waypoints.push_front(Vec3{start.x, start.y, z});
    if (z > position_.z)
        path.waypoints.push_front(Vec3{position_.x, position_.y, z});
}

bool ArmMotion::advance(Job& job, double& budget) {
    if (job.kind == Kind::relative && !job.started) {
        job.target = Vec3{position_.x + job.target.x, position_.y + job.target.y,
                          position_.z + job.target.z};
        check_reach(job.target);
    }
    if (job.kind == Kind::path && !job.started)
        lift_before(job);
    job.started = true;
    if (out_of_reach_)
        return false;
    if (job.kind != Kind::path)
        return step_toward(job.target, budget);

    while (!job.waypoints.empty()) {
        if (!step_toward(job.waypoints.front(), budget))
            return false;
        job.waypoints.pop_front();
    }
    if (!job.closed)
        return false; // more points may still come
    if (job.generation == generation_ && completed_ < 0xFFFF)
        ++completed_;
    return true;
}

void ArmMotion::tick(double dt) {
    if (paused_ || dt <= 0)
        return;
    double budget = speed_ * dt;
    while (!jobs_.empty() && !out_of_reach_ && !jobs_.front().held) {
        if (!advance(jobs_.front(), budget))
            break;
        after_path_ = jobs_.front().kind == Kind::path;
        jobs_.pop_front();
    }
}

} // namespace armsim
