#include "planning/line_estimate.h"

#include <algorithm>
#include <cmath>

namespace {

double length(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                     (b[2] - a[2]) * (b[2] - a[2]));
}

std::array<double, 3> point(const double p[3]) {
    return {p[0], p[1], p[2]};
}

int index(WriteStep step) {
    return static_cast<int>(step);
}

// Table moves are one kind, wherever the table goes.
int kind(WriteStep step) {
    return step == WriteStep::table_home ? index(WriteStep::table_out) : index(step);
}

} // namespace

std::vector<CharacterWork> line_work(const LineInk& line, const CycleGeometry& g,
                                     const DipPlan* plan) {
    // After the dip the brush stands 50 toward the near side and 31 higher.
    const std::array<double, 3> after_dip{g.ink_stone[0], g.ink_stone[1] - 50, g.ink_stone[2] + 31};
    const double dip_moves = std::hypot(25.0, 11.0) + std::hypot(25.0, 20.0);
    const double dip = length(g.zero, g.ink_stone) + dip_moves;
    std::vector<CharacterWork> work;
    for (size_t c = 0; c < line.characters.size(); ++c) {
        const CharacterInk& character = line.characters[c];
        const int ci = static_cast<int>(c);
        CharacterWork w;
        const bool dip_first = !plan || plan->dips_at_start(ci);
        w.dip_length = dip_first ? dip : 0;
        std::array<double, 3> at = dip_first ? after_dip : g.zero;
        for (size_t s = 0; s < character.strokes.size(); ++s) {
            const StrokeInk& stroke = character.strokes[s];
            const std::array<double, 3> start = point(stroke.start);
            if (s > 0 && plan && plan->dips_before(ci, static_cast<int>(s))) {
                // Lifted, to the ink stone and away, then straight to the start.
                const std::array<double, 3> lifted{at[0], at[1], at[2] + 20};
                w.path_length += 20 + length(lifted, g.ink_stone) + dip_moves;
                at = after_dip;
                w.path_length += length(at, start);
            } else if (s == 0) {
                w.path_length += length(at, start);
            } else {
                // Lifted between strokes: up above the higher end, across, down.
                const double top = std::max(at[2], start[2]) + g.pen_lift;
                w.path_length += (top - at[2]) + std::hypot(start[0] - at[0], start[1] - at[1]) +
                                 (top - start[2]);
            }
            w.path_length += stroke.path_length;
            w.stroke_length.push_back(stroke.path_length);
            at = point(stroke.end);
        }
        w.after_length = 20 + length({at[0], at[1], at[2] + 20}, g.zero);
        work.push_back(std::move(w));
    }
    return work;
}

LineEstimate::LineEstimate(std::vector<CharacterWork> work, NominalPace nominal,
                           int first_character)
    : work_(std::move(work)), nominal_(nominal), first_(std::max(0, first_character)) {}

double learnt_pace(double previous, double measured) {
    if (!std::isfinite(previous))
        previous = 1;
    const double toward = std::isfinite(measured) && measured > 0 ? measured : previous;
    return std::clamp(previous + (toward - previous) / 2, least_pace, most_pace);
}

double LineEstimate::seconds_per_unit() const {
    const int writing = index(WriteStep::writing);
    if (count_[writing] > 0 && written_length_ > 0)
        return sum_[writing] / written_length_;
    return nominal_.pace / nominal_.arm_speed;
}

double LineEstimate::expected(int character, WriteStep step) const {
    const CharacterWork& w = work_[static_cast<size_t>(character)];
    if (step == WriteStep::writing)
        return seconds_per_unit() * w.path_length;
    if (step == WriteStep::dip && w.dip_length == 0)
        return 0; // the character begins with the ink left from before
    const int k = kind(step);
    if (count_[k] > 0)
        return sum_[k] / count_[k];
    return nominal_.pace * nominal_expected(character, step);
}

double LineEstimate::nominal_expected(int character, WriteStep step) const {
    const CharacterWork& w = work_[static_cast<size_t>(character)];
    switch (step) {
    case WriteStep::writing:
        return w.path_length / nominal_.arm_speed;
    case WriteStep::dip:
        // Three motions, each ended by a report; none without a dip.
        return w.dip_length > 0 ? w.dip_length / nominal_.arm_speed + 3 * nominal_.settle : 0;
    case WriteStep::after_writing:
        return w.after_length / nominal_.arm_speed + 2 * nominal_.settle;
    default:
        return nominal_.table_move + nominal_.settle;
    }
}

void LineEstimate::begin(int character, WriteStep step, double at) {
    if (character < 0 || character >= characters() || finished_)
        return;
    if (step_began_) {
        const double took = std::max(0.0, at - *step_began_);
        const int k = kind(step_);
        // A character that began without a dip tells nothing of a dip's time.
        if (step_ != WriteStep::dip || work_[static_cast<size_t>(character_)].dip_length > 0) {
            sum_[k] += took;
            ++count_[k];
        }
        measured_seconds_ += took;
        nominal_seconds_ += nominal_expected(character_, step_);
        if (step_ == WriteStep::writing)
            written_length_ += work_[static_cast<size_t>(character_)].path_length;
        if (step_ == WriteStep::table_home)
            ++characters_done_;
    }
    character_ = character;
    step_ = step;
    step_began_ = at;
    confirmed_ = 0;
}

std::optional<double> LineEstimate::measured_pace() const {
    if (characters_done_ == 0 || nominal_seconds_ <= 0)
        return std::nullopt;
    return measured_seconds_ / nominal_seconds_;
}

void LineEstimate::confirm(int character, int confirmed) {
    if (character == character_ && step_ == WriteStep::writing)
        confirmed_ = std::max(confirmed_, confirmed);
}

void LineEstimate::finish(double at) {
    begin(character_, step_, at); // closes the step under way
    finished_ = true;
}

double LineEstimate::remaining(double at) const {
    if (finished_ || work_.empty())
        return 0;
    if (!step_began_) {
        double all = 0;
        for (int c = first_; c < characters(); ++c)
            for (int s = 0; s < write_step_count; ++s)
                all += expected(c, static_cast<WriteStep>(s));
        return all;
    }
    const double elapsed = std::max(0.0, at - *step_began_);
    double left = std::max(0.0, expected(character_, step_) - elapsed);
    if (step_ == WriteStep::writing) {
        // The strokes the arm has not begun are still all to come.
        const std::vector<double>& strokes = work_[static_cast<size_t>(character_)].stroke_length;
        double after_current = 0;
        for (size_t s = static_cast<size_t>(confirmed_) + 1; s < strokes.size(); ++s)
            after_current += strokes[s];
        left = std::max(left, seconds_per_unit() * after_current);
    }
    for (int s = index(step_) + 1; s < write_step_count; ++s)
        left += expected(character_, static_cast<WriteStep>(s));
    for (int c = character_ + 1; c < characters(); ++c)
        for (int s = 0; s < write_step_count; ++s)
            left += expected(c, static_cast<WriteStep>(s));
    return left;
}
