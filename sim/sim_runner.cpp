#include "sim_runner.h"

#include "firmware_out.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace armsim {

SimRunner::SimRunner(const SimOptions& options, PtyPort& port, FrameLog& log)
    : options_(options), port_(port), log_(log), model_(options.arm),
      outputs_(options.sheet_path, options.sheet_scale, options.report_path, options.photo_path,
               options.photo_seed) {
    if (const auto papers = parse_papers(options.papers))
        outputs_.set_papers(*papers);
    start_ = last_tick_ = next_report_ = Clock::now();
    report_period_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / options.rate));
}

double SimRunner::elapsed(Clock::time_point t) const {
    return std::chrono::duration<double>(t - start_).count();
}

int SimRunner::poll_timeout_ms(Clock::time_point now) const {
    double wait = std::chrono::duration<double>(next_report_ - now).count();
    const double reply = model_.seconds_to_next_reply();
    if (reply >= 0)
        wait = std::min(wait, reply);
    const double t = elapsed(now);
    if (options_.hangup_after >= 0)
        wait = std::min(wait, options_.hangup_after - t);
    if (!silent_ && options_.silent_after >= 0)
        wait = std::min(wait, options_.silent_after - t);
    if (wait <= 0)
        return 0;
    return static_cast<int>(std::ceil(wait * 1000.0));
}

void SimRunner::send(const Bytes& frame) {
    if (silent_)
        return;
    if (!port_.write_frame(frame))
        ++dropped_;
}

// A few bytes that are never 0xBB, so they cannot be taken for a header. They go only
// in front of status reports: a short reply right behind garbage may be lost by the
// controller's byte-wise reassembly, and the reports are what this fault is about.
void SimRunner::send_garbage() {
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    Bytes bytes(1 + noise_ % 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(noise_ >> (8 * (i + 1)));
        bytes[i] = b == frame_header ? 0x5A : b;
    }
    send(bytes);
}

void SimRunner::print_notes() {
    for (const std::string& note : model_.take_notes())
        std::fprintf(stderr, "armsim %.3f %s\n", elapsed(Clock::now()), note.c_str());
}

int SimRunner::finish(int status) {
    outputs_.finish(model_.sheet(), model_.times());
    const ArmTimes& t = model_.times();
    std::fprintf(stderr, "armsim: moving %.3f s, drawing %.3f s, table %.3f s, total %.3f s\n",
                 t.moving, t.drawing, t.table, t.total());
    return status;
}

bool SimRunner::read_port() {
    std::uint8_t buffer[1024];
    for (;;) {
        const ssize_t n = port_.read_some(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        const double t = elapsed(Clock::now());
        reader_.feed(buffer, static_cast<std::size_t>(n), [&](const ReceivedFrame& frame) {
            log_.write(t, frame.bytes, frame.checksum_ok);
            if (frame.checksum_ok)
                model_.handle_frame(frame.bytes);
        });
    }
}

bool SimRunner::finish_firmware() {
    FirmwareReceiver& firmware = model_.firmware();
    if (std::optional<Bytes> image = firmware.take_image();
        image && !options_.firmware_out_path.empty()) {
        const std::string error = write_firmware_image(options_.firmware_out_path, *image);
        if (!error.empty())
            std::fprintf(stderr, "armsim: firmware out %s\n", error.c_str());
    }
    if (firmware.hang_up_requested()) {
        std::fprintf(stderr, "armsim: hanging up mid-transfer\n");
        port_.close();
        return false;
    }
    return true;
}

int SimRunner::run(int stop_fd) {
    for (;;) {
        pollfd fds[2] = {{port_.fd(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, poll_timeout_ms(Clock::now()));
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "armsim: poll: %s\n", std::strerror(errno));
            return finish(1);
        }
        if (ready > 0 && (fds[1].revents & POLLIN) != 0)
            return finish(0);

        const Clock::time_point now = Clock::now();
        const double t = elapsed(now);
        if (options_.hangup_after >= 0 && t >= options_.hangup_after) {
            std::fprintf(stderr, "armsim: hanging up after %.3f s\n", t);
            port_.close();
            return finish(0);
        }
        if (!silent_ && options_.silent_after >= 0 && t >= options_.silent_after) {
            silent_ = true;
            std::fprintf(stderr, "armsim: silent from %.3f s\n", t);
        }

        // Bring the model up to date before the frames, so queries see the present state.
        model_.tick(std::chrono::duration<double>(now - last_tick_).count());
        last_tick_ = now;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !read_port()) {
            std::fprintf(stderr, "armsim: read: %s\n", std::strerror(errno));
            return finish(1);
        }
        for (const Bytes& frame : model_.take_replies())
            send(frame);
        print_notes();
        if (model_.take_character_finished())
            outputs_.submit(model_.sheet(), model_.times());
        if (!finish_firmware())
            return finish(0);

        if (now >= next_report_) {
            if (options_.garbage)
                send_garbage();
            send(model_.status_report());
            model_.report_sent();
            next_report_ += report_period_;
            if (next_report_ <= now) // fell behind: keep the rate, skip the backlog
                next_report_ = now + report_period_;
        }
    }
}

} // namespace armsim
