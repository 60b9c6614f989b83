#pragma once

// Time left on a line: the work of each character (the brush's path, the dip,
// the sliding table's moves) priced at what the job has measured so far on
// this line, or before the first character ends at the arm's nominal speeds
// times the pace learnt from the lines written before. Times are seconds of a
// clock that stands still while the arm is paused.

#include "planning/dip_plan.h"
#include "planning/line_ink.h"

#include <array>
#include <optional>
#include <vector>

// The steps of a character's cycle, in order; each lasts until the next begins.
enum class WriteStep {
    dip,           // to the ink stone and away from it
    table_out,     // the sliding table to the character's place, the stroke file read
    writing,       // the paths sent and drawn, until the arm has completed them
    after_writing, // the lift and the return to zero
    table_home,    // the sliding table back to zero
};
constexpr int write_step_count = 5;

// What the arm is expected to do before anything is measured.
struct NominalPace {
    double arm_speed = 200;  // units per second, point and path motion
    double table_move = 0.5; // seconds per sliding-table command
    double settle = 0.1;     // seconds each wait for a report adds
    // The arm's real time over the figures above, learnt from the lines written before.
    double pace = 1;
};

// The range a learnt pace is kept in: an arm 20 times faster or slower than
// the nominal figures is a measuring fault, not an arm.
constexpr double least_pace = 0.05;
constexpr double most_pace = 20;

// The pace to keep after a line whose steps took `measured` times the nominal
// figures: half way from `previous` toward it, so one odd line moves the
// estimate only so far; within least_pace to most_pace.
double learnt_pace(double previous, double measured);

// Where the brush goes around the writing, in the arm's frame.
struct CycleGeometry {
    std::array<double, 3> zero{0, -247, 144};
    std::array<double, 3> ink_stone{-7.39, -237.91, 91.22};
    double pen_lift = 20;
};

// The work of one character.
struct CharacterWork {
    double path_length = 0;            // the brush's path while writing, lifted travel and
                                       // the dips between its strokes included
    std::vector<double> stroke_length; // each stroke's own path
    double dip_length = 0;             // zero to the ink stone and the two moves away; 0 when
                                       // the character begins without a dip
    double after_length = 0;           // the lift after writing and the way to zero
};

// The work of each character of a line, dipped as the plan says (before every
// character without one).
std::vector<CharacterWork> line_work(const LineInk& line, const CycleGeometry& geometry,
                                     const DipPlan* plan = nullptr);

class LineEstimate {
public:
    // A line written from `first_character` on (a line continued after a stall).
    explicit LineEstimate(std::vector<CharacterWork> work, NominalPace nominal = {},
                          int first_character = 0);

    // A step of a character begins at `at`.
    void begin(int character, WriteStep step, double at);
    // The arm has completed this many paths of the character being written.
    void confirm(int character, int confirmed);
    // The line ended at `at`.
    void finish(double at);

    // Seconds still to go at `at`; 0 once the line has ended.
    double remaining(double at) const;
    // Whether a character has ended, so that the figures are this line's own.
    bool measured() const { return characters_done_ > 0; }
    // The real time of the steps ended so far over their nominal figures
    // (pace 1); none before a character has ended.
    std::optional<double> measured_pace() const;
    int characters() const { return static_cast<int>(work_.size()); }

private:
    double expected(int character, WriteStep step) const;
    // The step's time at the nominal figures alone (pace 1).
    double nominal_expected(int character, WriteStep step) const;
    double seconds_per_unit() const;

    std::vector<CharacterWork> work_;
    NominalPace nominal_;
    // Sums and counts of the measured durations of each kind of step.
    std::array<double, write_step_count> sum_{};
    std::array<int, write_step_count> count_{};
    double written_length_ = 0; // path length of the characters measured while writing
    // All steps ended: their time, and what the nominal figures gave them.
    double measured_seconds_ = 0, nominal_seconds_ = 0;
    int characters_done_ = 0;
    int first_ = 0;
    // The step under way.
    int character_ = 0;
    WriteStep step_ = WriteStep::dip;
    std::optional<double> step_began_;
    int confirmed_ = 0;
    bool finished_ = false;
};
