#pragma once

// Where the brush stood when a pause (control signal 2) held the arm: a
// paused brush that rests on the paper blots it, so each hold is noted with
// whether the brush was below the paper's surface.

#include "arm_motion.h"

#include <string>

namespace armsim {

struct PauseStand {
    Vec3 at;
    bool on_paper = false;
};

PauseStand pause_stand(Vec3 brush, double paper_z);

// "paused at X Y Z, brush off the paper" (or "on the paper").
std::string pause_note(const PauseStand& stand);

} // namespace armsim
