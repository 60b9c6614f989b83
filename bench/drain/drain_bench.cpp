// How fast the receiver drains the line. A child process writes into a pty
// as fast as the receiver takes the bytes: first random bytes, then mixed
// traffic (status reports, replies, garbage between them). Then the child
// writes mixed traffic at the line's own rate, 11,520 bytes a second, while
// this process's CPU time is measured: the receiver is all it runs.
#include "base/operator_messages.h"
#include "bench/support/frames.h"
#include "bench/support/line_feed.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/frame_codec.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::frame;
using bench::line_bytes_per_second;
using bench::status_report;
using bench::write_all;

// Status reports with version and peripheral replies among them, and a few
// garbage bytes in front of every tenth frame.
QByteArray mixed_traffic(int size, QRandomGenerator& random) {
    QByteArray out;
    for (int i = 0; out.size() < size; ++i) {
        if (i % 10 == 9)
            for (int k = 0; k < 5; ++k)
                out.append(static_cast<char>(random.bounded(256)));
        if (i % 7 == 3)
            out += frame({2, 2, 0, 1, 44});
        else if (i % 7 == 5)
            out += frame({190, 2, 0, 136, 5, 1});
        else
            out += status_report(random);
    }
    return out;
}

QByteArray random_bytes(int size, QRandomGenerator& random) {
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out)
        c = static_cast<char>(random.bounded(256));
    return out;
}

// The child: each phase's bytes, then one byte on the pipe to say it is done.
[[noreturn]] void feed(int master, int done_pipe, int seconds_at_line_rate) {
    QRandomGenerator random(12);
    write_all(master, random_bytes(1 << 20, random));
    ::write(done_pipe, "r", 1);
    write_all(master, mixed_traffic(1 << 20, random));
    ::write(done_pipe, "m", 1);
    const QByteArray paced =
        mixed_traffic(int(line_bytes_per_second * seconds_at_line_rate), random);
    bench::feed_at_line_rate(master, paced);
    ::write(done_pipe, "p", 1);
    ::_exit(0);
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The bench shows no dialogs and keeps the refusals of bad frames out of the output.
    set_message_presenter([](MessageKind, const QString&) { return 1; });
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const int seconds_at_line_rate = argc > 1 ? std::atoi(argv[1]) : 10;

    bench::Pty pty;
    int done_pipe[2];
    if (!bench::open_raw_pty(pty) || ::pipe(done_pipe) != 0)
        return 1;
    const int master = pty.master;
    auto port = std::make_shared<SerialPort>();
    port->open(pty.device);
    ArmState state;
    state.set_sers(port);
    // The feeder is forked before any thread of ours runs.
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        ::close(done_pipe[0]);
        feed(master, done_pipe[1], seconds_at_line_rate);
    }
    ::close(done_pipe[1]);
    DataReceive receiver(state);
    receiver.start_receiving();
    // Waits for the child's mark, then for the receiver to have read everything.
    const auto drained_after = [&](double since) {
        char mark = 0;
        if (::read(done_pipe[0], &mark, 1) != 1)
            return -1.0;
        while (port->bytes_waiting() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return clock.nsecsElapsed() * 1e-9 - since;
    };
    const double random_s = drained_after(0);
    const double mixed_s = drained_after(random_s);
    const double cpu_before = cpu_seconds(), paced_start = clock.nsecsElapsed() * 1e-9;
    drained_after(paced_start);
    const double paced_wall = clock.nsecsElapsed() * 1e-9 - paced_start;
    const double cpu = (cpu_seconds() - cpu_before) / paced_wall * 100;
    waitpid(child, nullptr, 0);
    const bool link_kept = !receiver.stop_request();
    receiver.flag_change();
    receiver.wait();

    const double random_rate = 1024.0 / random_s, mixed_rate = 1024.0 / mixed_s;
    std::printf("random bytes: 1 MiB drained in %.2f s (%.0f kB/s)\n", random_s,
                random_rate * 1.024);
    std::printf("mixed frames: 1 MiB drained in %.2f s (%.0f kB/s), version code %d\n", mixed_s,
                mixed_rate * 1.024, state.vcode.load());
    std::printf("at the line's rate (11.52 kB/s) for %.0f s: %.1f %% of one core%s\n", paced_wall,
                cpu, link_kept ? "" : " (the link was lost)");
    std::printf("drain: %.0f kB/s, %.1f %% of one core at the line's rate\n",
                std::min(random_rate, mixed_rate) * 1.024, cpu);
    return link_kept ? 0 : 1;
}
