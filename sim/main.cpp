// armsim: the writing arm's stand-in on a pseudo-terminal.

#include "frame_log.h"
#include "pty_port.h"
#include "sim_options.h"
#include "sim_runner.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stop_pipe[1], &byte, 1);
}

bool install_signal_handlers() {
    if (::pipe(stop_pipe) != 0)
        return false;
    ::fcntl(stop_pipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const armsim::ParseResult parsed =
        armsim::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok()) {
        std::fprintf(stderr, "armsim: %s\n%s", parsed.error.c_str(), armsim::usage_text().c_str());
        return 2;
    }
    const armsim::SimOptions& options = parsed.options;
    if (options.help) {
        std::fputs(armsim::usage_text().c_str(), stdout);
        return 0;
    }
    if (!install_signal_handlers()) {
        std::perror("armsim: pipe");
        return 1;
    }

    armsim::FrameLog log;
    if (!options.frame_log_path.empty()) {
        const std::string error = log.open(options.frame_log_path);
        if (!error.empty()) {
            std::fprintf(stderr, "armsim: frame log %s\n", error.c_str());
            return 1;
        }
    }
    armsim::PtyPort port;
    std::string error = port.open();
    if (!error.empty()) {
        std::fprintf(stderr, "armsim: %s\n", error.c_str());
        return 1;
    }
    armsim::DeviceLink link;
    if (!options.link_path.empty()) {
        error = link.place(options.link_path, port.device());
        if (!error.empty()) {
            std::fprintf(stderr, "armsim: %s\n", error.c_str());
            return 1;
        }
    }

    // The device path is the first line, for whoever started us.
    std::printf("%s\n", port.device().c_str());
    std::fflush(stdout);

    armsim::SimRunner runner(options, port, log);
    return runner.run(stop_pipe[0]);
}
