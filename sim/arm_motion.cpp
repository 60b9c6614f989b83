#include "arm_motion.h"

#include <cmath>

namespace armsim {

void ArmMotion::move_absolute(Vec3 target) {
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
    if (number == 1)
        reset_count();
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
    if (Job* job = open_path())
        job->waypoints.insert(job->waypoints.end(), points.begin(), points.end());
}

void ArmMotion::path_end() {
    if (Job* job = open_path())
        job->closed = true;
}

void ArmMotion::stop() {
    jobs_.clear();
    paused_ = false;
}

void ArmMotion::reset_count() {
    completed_ = 0;
    ++generation_; // paths of the finished character no longer count
}

bool ArmMotion::step_toward(Vec3 target, double& budget) {
    const double dx = target.x - position_.x;
    const double dy = target.y - position_.y;
    const double dz = target.z - position_.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= budget) {
        position_ = target;
        budget -= distance;
        return true;
    }
    const double f = budget / distance;
    position_ = Vec3{position_.x + dx * f, position_.y + dy * f, position_.z + dz * f};
    budget = 0;
    return false;
}

bool ArmMotion::advance(Job& job, double& budget) {
    if (job.kind == Kind::relative && !job.started) {
        job.target = Vec3{position_.x + job.target.x, position_.y + job.target.y,
                          position_.z + job.target.z};
    }
    job.started = true;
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
    while (!jobs_.empty()) {
        if (!advance(jobs_.front(), budget))
            break;
        jobs_.pop_front();
    }
}

} // namespace armsim
