#pragma once

// Streaming one character to the arm: every stroke as a path start, points
// packets of at most 18 points and a path end, then the wait until the arm
// reports as many completed paths as were sent.

#include "base/polling_wait.h"
#include "glyphs/stroke_parser.h"
#include "link/number_field.h"

#include <chrono>
#include <functional>
#include <vector>

// Period of the completion wait.
constexpr std::chrono::milliseconds completion_wait_period{100};
// How long, and how often, the completion wait looks for the arm's count to move
// off a count that the character before left equal to this one's paths.
constexpr std::chrono::milliseconds fresh_count_bound{1000};
constexpr std::chrono::milliseconds fresh_count_period{5};
// Reports within that bound that show the count held before it counts as this character's.
constexpr int fresh_count_reports = 2;

// The flat point list of a stroke: x, y, z, attribute for every point.
std::vector<NumberValue> middle_points_coor(const StrokePath& path);

// Cuts a flat point list into consecutive slices of at most 18 points.
std::vector<std::vector<NumberValue>> point_slices(const std::vector<NumberValue>& flat);

enum class CharacterEnd {
    complete,      // every path sent and completed
    stroke_failed, // a stroke did not parse; the strokes before it went out whole
    send_failed,   // a path command did not go out: the arm cannot complete that path
    stopped,       // cancelled or the link lost
};

// Told the number of the character's paths the arm has completed, each time it
// grows; never a count the arm still held from the character before.
using ConfirmedPaths = std::function<void(int confirmed)>;

// A dip between two strokes of a character: `due` says whether one comes before
// the stroke (from 0; never asked for the first), `dip` takes it, false when the
// job must end. The paths before it are completed first, so the brush leaves
// the paper only once they are drawn.
struct StrokeDips {
    std::function<bool(int stroke)> due;
    std::function<bool()> dip;
};

// Run at every status report of the completion waits (it may hold the job
// there); false ends the character as stopped.
using BetweenReports = std::function<bool()>;

// Writes one character from its stroke file text; the down height is read
// afresh for every stroke. Numbers its paths from 1, across its dips. The
// completion waits look at every status report as it comes.
CharacterEnd write_character(const QString& text, const std::function<QString()>& down_height,
                             const WaitStops& stops, const ConfirmedPaths& confirmed = {},
                             const StrokeDips& dips = {},
                             const BetweenReports& between_reports = {});
