#pragma once

// Stopping the arm at once from whichever thread sees trouble: the receiver
// on an out-of-bounds report, the job on a failed step, the window on end.

class ArmState;

// Raises `motion_halt` and sends control signal 4 (stop), in one step under
// the write lock, so that no frame of a job thread follows the stop; wakes
// every wait so the job ends at once. The stop goes out whenever the port is
// open, link up or not. The next job's start lowers `motion_halt`.
void halt_arm(ArmState& state);
