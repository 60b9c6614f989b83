#include "output_writer.h"

#include "sheet_photo.h"
#include "sheet_png.h"
#include "sheet_render.h"

#include <cstdio>
#include <utility>

namespace armsim {

OutputWriter::OutputWriter(std::string sheet_path, double sheet_scale, std::string report_path,
                           std::string photo_path, unsigned photo_seed)
    : sheet_path_(std::move(sheet_path)), sheet_scale_(sheet_scale),
      report_path_(std::move(report_path)), photo_path_(std::move(photo_path)),
      photo_seed_(photo_seed) {
    if (enabled())
        thread_ = std::thread([this] { run(); });
}

OutputWriter::~OutputWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void OutputWriter::submit(const InkSheet& sheet, const ArmTimes& times) {
    if (!enabled())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = State{sheet, times};
    }
    wake_.notify_one();
}

void OutputWriter::finish(const InkSheet& sheet, const ArmTimes& times) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        pending_.reset(); // superseded by the final state
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    if (enabled())
        write(State{sheet, times});
}

void OutputWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
        if (!pending_)
            return; // stopping with nothing left
        State state = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        write(state);
        lock.lock();
    }
}

void OutputWriter::write(const State& state) const {
    if (!sheet_path_.empty() && !papers_.empty()) {
        const SetSheet set = render_set_sheet(state.sheet, papers_, sheet_scale_);
        std::string error = write_sheet_png(set.image, sheet_path_);
        if (error.empty())
            error = write_text_file(strip_map_text(set), sheet_path_ + ".strips");
        if (!error.empty())
            std::fprintf(stderr, "armsim: sheet %s\n", error.c_str());
    } else if (!sheet_path_.empty()) {
        const std::string error =
            write_sheet_png(render_sheet(state.sheet, sheet_scale_), sheet_path_);
        if (!error.empty())
            std::fprintf(stderr, "armsim: sheet %s\n", error.c_str());
    }
    if (!photo_path_.empty()) {
        const std::vector<std::uint8_t> jpeg =
            photograph_sheet(render_sheet(state.sheet, photo_render_scale(state.sheet)),
                             PhotoShot::from_seed(photo_seed_));
        const std::string error =
            write_text_file(std::string(jpeg.begin(), jpeg.end()), photo_path_);
        if (!error.empty())
            std::fprintf(stderr, "armsim: photo %s\n", error.c_str());
    }
    if (!report_path_.empty()) {
        const std::string error = write_text_file(report_text(state.times), report_path_);
        if (!error.empty())
            std::fprintf(stderr, "armsim: report %s\n", error.c_str());
    }
}

} // namespace armsim
