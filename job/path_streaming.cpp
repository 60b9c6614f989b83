#include "job/path_streaming.h"

#include "base/guarded.h"
#include "glyphs/stroke_file.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"

#include <algorithm>

namespace {

constexpr int values_per_point = 4;

bool stopped(const WaitStops& stops) {
    return (stops.cancelled && stops.cancelled->load()) || (stops.halted && stops.halted->load()) ||
           (stops.link_lost && stops.link_lost->load());
}

} // namespace

std::vector<NumberValue> middle_points_coor(const StrokePath& path) {
    std::vector<NumberValue> flat;
    flat.reserve(path.points.size() * values_per_point);
    for (const PathPoint& point : path.points) {
        flat.emplace_back(point.x);
        flat.emplace_back(point.y);
        flat.emplace_back(point.z);
        flat.emplace_back(point.attribute);
    }
    return flat;
}

std::vector<std::vector<NumberValue>> point_slices(const std::vector<NumberValue>& flat) {
    constexpr size_t slice = max_points_per_packet * values_per_point;
    std::vector<std::vector<NumberValue>> slices;
    for (size_t at = 0; at < flat.size(); at += slice) {
        const auto begin = flat.begin() + static_cast<std::ptrdiff_t>(at);
        const auto end =
            flat.begin() + static_cast<std::ptrdiff_t>(std::min(flat.size(), at + slice));
        slices.emplace_back(begin, end);
    }
    return slices;
}

CharacterEnd write_character(const QString& text, const std::function<QString()>& down_height,
                             const WaitStops& stops, const ConfirmedPaths& confirmed,
                             const StrokeDips& dips, const BetweenReports& between_reports) {
    ArmState& state = arm_state();
    // The arm's count as it stood before this character's first path.
    const int count_before = state.reuse_num.load();
    // The count is this character's once it has moved off the count before;
    // only then, and only when it grows, is it told.
    bool fresh = false;
    int told = 0;
    int sent = 0;
    const auto observe = [&](int count) {
        fresh = fresh || count != count_before;
        if (confirmed && fresh && count > told && count <= sent) {
            told = count;
            confirmed(count);
        }
    };
    WaitStops unbounded;
    unbounded.cancelled = stops.cancelled;
    unbounded.halted = stops.halted;
    unbounded.link_lost = stops.link_lost;
    // Every status report wakes the waits below.
    WaitWakeup report_wakeup;
    const WaitRecordScope reports(state, WaitKind::status_report, &report_wakeup);
    unbounded.wakeup = &report_wakeup;
    bool held_on = true;
    // Until the arm has completed the `sent` paths; false when stopped.
    const auto completed = [&]() {
        // An arm that keeps its count until the next path 1 still reports the count
        // of the character before until it has read this one's first path: when that
        // equals the paths sent, it would end the wait before anything was drawn.
        // So the count must first move; a character drawn whole between two reports
        // never shows it move, hence the bound. Only reports tell that: an arm that
        // falls silent meanwhile has drawn nothing, and the bound starts again.
        while (sent > 0 && count_before == sent && !fresh) {
            const int reports_before = state.status_reports.load();
            WaitStops fresh_wait = unbounded;
            fresh_wait.deadline = WaitDeadline(fresh_count_bound);
            const WaitEnd moved = poll_until([&] { return state.reuse_num.load() != count_before; },
                                             fresh_count_period, fresh_wait);
            if (moved != WaitEnd::done && stopped(stops))
                return false;
            fresh = moved == WaitEnd::done ||
                    state.status_reports.load() - reports_before >= fresh_count_reports;
        }
        // No bound: a paused arm may hold its paths as long as the operator likes.
        if (sent > 0 && poll_until(
                            [&] {
                                const int count = state.reuse_num.load();
                                observe(count);
                                if (count == sent)
                                    return true;
                                held_on = !between_reports || between_reports();
                                return !held_on;
                            },
                            completion_wait_period, unbounded) != WaitEnd::done)
            return false;
        if (!held_on)
            return false;
        fresh = true;
        observe(sent);
        return true;
    };
    int pathsn = 1;
    for (const QString& stroke : cut_strokes(text)) {
        if (stopped(stops))
            return CharacterEnd::stopped;
        const StrokeParse parsed = parse_stroke(stroke, down_height());
        if (!parsed.path) {
            log_info(QStringLiteral("stroke %1 not written, the character ends: %2")
                         .arg(pathsn)
                         .arg(parsed.error));
            return CharacterEnd::stroke_failed;
        }
        if (sent > 0 && dips.due && dips.due(sent) &&
            (!completed() || stopped(stops) || !dips.dip()))
            return CharacterEnd::stopped;
        const auto& start = parsed.path->start_point_coor;
        const int path = pathsn;
        // A command that did not go out leaves a path the arm never completes:
        // the character ends at once rather than wait for it.
        const auto went_out = [&](const CommandResult& result) {
            if (result.sent() || stopped(stops))
                return result.sent();
            log_info(QStringLiteral("a command of path %1 did not go out (%2); the character ends")
                         .arg(path)
                         .arg(result.failure()));
            return false;
        };
        const CommandResult started = single_path_start(pathsn, {start[0], start[1], start[2]});
        // Counted once its sending began, also when the start did not go out.
        ++pathsn;
        sent = pathsn - 1;
        bool whole = went_out(started);
        for (const std::vector<NumberValue>& slice : point_slices(middle_points_coor(*parsed.path)))
            whole = whole && went_out(single_path_middle_point(slice));
        whole = whole && went_out(single_path_end());
        if (!whole)
            return stopped(stops) ? CharacterEnd::stopped : CharacterEnd::send_failed;
    }
    if (!completed())
        return CharacterEnd::stopped;
    state.reuse_num = 0;
    return CharacterEnd::complete;
}
