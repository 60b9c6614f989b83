#pragma once

#include "arm_times.h"
#include "ink_sheet.h"
#include "set_sheet.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace armsim {

// Writes the sheet PNG and the time report on a thread of its own, so that drawing a
// long couplet never holds up the status reports. Only the latest state waits to be
// written: a request that comes while one is pending replaces it.
class OutputWriter {
public:
    // Empty paths are not written. The photo is the sheet as a camera sees it, made
    // from `photo_seed`.
    OutputWriter(std::string sheet_path, double sheet_scale, std::string report_path,
                 std::string photo_path = {}, unsigned photo_seed = 1);
    ~OutputWriter();

    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // The sheet shows the set as it hangs, with a map of its strips beside it
    // (FILE.strips). Set before the first submit.
    void set_papers(std::vector<PaperKind> papers) { papers_ = std::move(papers); }

    bool enabled() const {
        return !sheet_path_.empty() || !report_path_.empty() || !photo_path_.empty();
    }

    // Hands a copy of the state to the writer thread and returns at once.
    void submit(const InkSheet& sheet, const ArmTimes& times);

    // Writes the state now, after anything pending, and stops the thread.
    void finish(const InkSheet& sheet, const ArmTimes& times);

private:
    struct State {
        InkSheet sheet;
        ArmTimes times;
    };
    void run();
    void write(const State& state) const;

    const std::string sheet_path_;
    const double sheet_scale_;
    const std::string report_path_;
    std::vector<PaperKind> papers_;
    const std::string photo_path_;
    const unsigned photo_seed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<State> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace armsim
