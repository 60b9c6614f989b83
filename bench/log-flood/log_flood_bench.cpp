// How fast hostile byte streams make the logs grow. For each stream a child
// process writes into a pty at the line's rate, 11,520 bytes a second, while
// the real receiver reads it with the program's two log files installed; the
// files' sizes after the run (pending summaries written) give the growth.
#include "base/logging.h"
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
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::frame;
using bench::line_bytes_per_second;
using bench::status_report;

// A frame of the given kind cut to `size` bytes in all, its checksum correct.
QByteArray short_frame(int function, int control, int size) {
    std::vector<int> body(static_cast<size_t>(std::max(2, size - 4)), 0);
    body[0] = function;
    body[1] = control;
    return frame(body);
}

using Stream = std::function<QByteArray(int size, QRandomGenerator& random)>;

// Status reports of 6 and 7 bytes by turns.
QByteArray alternating(int size, QRandomGenerator&) {
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += short_frame(10, 80, 6 + i % 2);
    return out;
}

// Every kind the receiver reads, too short at every size, between good
// frames, frames with a wrong checksum, frames cut by a lost byte and noise.
QByteArray mixed(int size, QRandomGenerator& random) {
    struct Kind {
        int function, control, needs;
    };
    const Kind kinds[] = {{10, 80, 37}, {2, 2, 9},   {131, 2, 11},
                          {190, 2, 10}, {125, 3, 7}, {2, 3, 7}};
    QByteArray out;
    for (int i = 0; out.size() < size; ++i) {
        const Kind& kind = kinds[i % 6];
        switch (i % 5) {
        case 0:
        case 1:
            out += short_frame(kind.function, kind.control,
                               6 + static_cast<int>(random.bounded(kind.needs - 6)));
            break;
        case 2: {
            QByteArray bad = status_report(random);
            bad[bad.size() - 1] = static_cast<char>(bad.back() + 1);
            out += bad;
            break;
        }
        case 3: {
            const QByteArray good = status_report(random);
            const int lost = static_cast<int>(random.bounded(good.size()));
            out += good.left(lost) + good.mid(lost + 1);
            break;
        }
        default:
            out += status_report(random);
            for (int k = 0; k < 3; ++k)
                out.append(static_cast<char>(random.bounded(256)));
        }
    }
    return out;
}

// Frames of random kind, size and content with correct checksums, and
// random bytes between them.
QByteArray random_frames(int size, QRandomGenerator& random) {
    const int functions[] = {10, 2, 131, 190, 125, 0, 65, 255};
    QByteArray out;
    while (out.size() < size) {
        std::vector<int> body(2 + random.bounded(40));
        for (int& b : body)
            b = static_cast<int>(random.bounded(256));
        body[0] = functions[random.bounded(8)];
        if (random.bounded(2))
            body[1] = body[0] == 10 ? 80 : static_cast<int>(random.bounded(4));
        out += frame(body);
        for (int k = random.bounded(8); k > 0; --k)
            out.append(static_cast<char>(random.bounded(256)));
    }
    return out;
}

// The child: the stream at the line's rate, then one byte on the pipe.
[[noreturn]] void feed(int master, int done_pipe, const Stream& stream, int seconds) {
    QRandomGenerator random(18);
    const QByteArray bytes = stream(int(line_bytes_per_second * seconds), random);
    bench::feed_at_line_rate(master, bytes);
    ::write(done_pipe, "d", 1);
    ::_exit(0);
}

struct Growth {
    double seconds = 0;
    qint64 test_log = 0, error_log = 0;
    bool link_kept = false;
};

Growth run_stream(const Stream& stream, int seconds) {
    Growth growth;
    bench::Pty pty;
    int done_pipe[2];
    if (!bench::open_raw_pty(pty) || ::pipe(done_pipe) != 0)
        return growth;
    const int master = pty.master, slave = pty.slave;
    // Forked while no thread of ours runs.
    const pid_t child = fork();
    if (child == 0) {
        ::close(done_pipe[0]);
        feed(master, done_pipe[1], stream, seconds);
    }
    ::close(done_pipe[1]);
    QFile::remove("test.log");
    QFile::remove("error.log");
    install_log_files({QStringLiteral("test.log"), QStringLiteral("error.log")});
    auto port = std::make_shared<SerialPort>();
    port->open(pty.device);
    ArmState state;
    state.set_sers(port);
    QElapsedTimer clock;
    clock.start();
    DataReceive receiver(state);
    receiver.start_receiving();
    // This thread serves the receiver's messages (a random report may say
    // out of bounds) while it waits for the child's mark and the drain.
    const auto serve_until = [](const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    serve_until([&] {
        pollfd p{done_pipe[0], POLLIN, 0};
        return ::poll(&p, 1, 5) != 0;
    });
    serve_until([&] { return !port->is_open() || port->bytes_waiting() == 0; });
    growth.seconds = clock.nsecsElapsed() * 1e-9;
    waitpid(child, nullptr, 0);
    growth.link_kept = !receiver.stop_request();
    receiver.flag_change();
    receiver.wait();
    uninstall_log_files();
    port->close();
    ::close(done_pipe[0]);
    ::close(master);
    ::close(slave);
    growth.test_log = QFileInfo(QStringLiteral("test.log")).size();
    growth.error_log = QFileInfo(QStringLiteral("error.log")).size();
    return growth;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    set_message_presenter([](MessageKind, const QString&) { return 1; });
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const struct {
        const char* name;
        Stream stream;
    } streams[] = {{"alternating 6- and 7-byte status reports", alternating},
                   {"mixed short, bad, cut and good frames", mixed},
                   {"random frames among random bytes", random_frames}};
    double worst = 0;
    bool all_kept = true;
    for (const auto& s : streams) {
        const Growth g = run_stream(s.stream, seconds);
        const double per_minute = 60.0 / std::max(1.0, g.seconds) / 1000.0;
        const double test_kb = g.test_log * per_minute, error_kb = g.error_log * per_minute;
        worst = std::max({worst, test_kb, error_kb});
        all_kept = all_kept && g.link_kept;
        std::printf("%s, %.0f s at the line's rate: test.log %lld bytes, error.log %lld bytes, "
                    "%.2f kB per minute each%s\n",
                    s.name, g.seconds, static_cast<long long>(g.test_log),
                    static_cast<long long>(g.error_log), std::max(test_kb, error_kb),
                    g.link_kept ? "" : " (the link was lost)");
        std::fflush(stdout);
    }
    std::printf("log-flood: at most %.2f kB per minute per log file\n", worst);
    return all_kept ? 0 : 1;
}
