#pragma once

// Puts a window's job where a couplet is under way, without an arm: the upper
// line written, the lower one next. The refusals that a task brings are
// tested from there.
#include "job/job_state.h"

inline void put_task_under_way(JobState& job) {
    job.reset();
    job.apply(JobEvent::choose);
    job.apply(JobEvent::start);
    job.apply(JobEvent::started);
    job.apply(JobEvent::line_done);
}
