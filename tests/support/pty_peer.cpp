#include "tests/support/pty_peer.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer() {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    // The settings the controller gives its port, so its open changes nothing
    // about the line (a changed setting lets a full line take bytes again).
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    raw.c_cflag |= CS8 | CLOCAL | CREAD;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (openpty(&master, &slave_keep, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    device_path = QString::fromLocal8Bit(name);
}

PtyPeer::~PtyPeer() {
    hang_up();
    if (slave_keep >= 0)
        ::close(slave_keep);
}

void PtyPeer::write(const QByteArray& bytes) {
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<int>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{master, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

QByteArray PtyPeer::read(int timeout_ms, int count) {
    QByteArray got;
    QDeadlineTimer deadline(timeout_ms);
    while (master >= 0 && (count < 0 || got.size() < count)) {
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<int>(n));
    }
    return got;
}

void PtyPeer::fill_line() {
    const int flags = fcntl(slave_keep, F_GETFL);
    fcntl(slave_keep, F_SETFL, flags | O_NONBLOCK);
    // The line refuses a large block while it still takes smaller ones, and
    // the kernel moves bytes on to the reading side a little later: fill
    // until a pause frees no more room.
    const QByteArray block(4096, '\x01');
    for (int round = 0; round < 100; ++round) {
        qint64 taken = 0;
        for (int size = block.size(); size > 0; size /= 4) {
            ssize_t n;
            while ((n = ::write(slave_keep, block.constData(), size)) > 0)
                taken += n;
        }
        if (taken == 0 && round > 0)
            break;
        ::usleep(50 * 1000);
    }
    fcntl(slave_keep, F_SETFL, flags);
}

void PtyPeer::hang_up() {
    if (master >= 0) {
        ::close(master);
        master = -1;
    }
}
