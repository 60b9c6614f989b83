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

void PtyPeer::hang_up() {
    if (master >= 0) {
        ::close(master);
        master = -1;
    }
}
