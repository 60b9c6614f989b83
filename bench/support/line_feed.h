#pragma once

// What the benchmarks that feed the receiver through a pseudo-terminal share:
// the raw 115200 8N1 pty, a write that waits for room, and a feed paced at
// the line's rate.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace bench {

// 115200 baud at 10 bits a byte.
constexpr double line_bytes_per_second = 11520;

struct Pty {
    int master = -1;
    int slave = -1;
    QString device;
};

// A raw pty at 115200 8N1; false when none can be opened.
inline bool open_raw_pty(Pty& pty) {
    char name[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (openpty(&pty.master, &pty.slave, name, &tio, nullptr) != 0)
        return false;
    pty.device = QString::fromLocal8Bit(name);
    return true;
}

// Writes every byte, waiting for room when the pty's buffer is full.
inline void write_all(int fd, const QByteArray& bytes) {
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<int>(n);
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

// Writes the bytes no faster than the line carries them.
inline void feed_at_line_rate(int fd, const QByteArray& bytes) {
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    while (sent < bytes.size()) {
        const int due =
            std::min<int>(bytes.size(), int(clock.nsecsElapsed() * 1e-9 * line_bytes_per_second));
        if (due > sent) {
            write_all(fd, bytes.mid(sent, due - sent));
            sent = due;
        }
        ::usleep(2000);
    }
}

} // namespace bench
