#include "link/serial_port.h"

#include "base/wait_clock.h"

#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString errno_text(const QString& what) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

[[noreturn]] void raise_errno(const QString& what) {
    throw SerialPortError(errno_text(what).toStdString());
}

// Closes a half-opened handle and reports why, keeping errno of the failure.
[[noreturn]] void give_up_open(int opened, const QString& what) {
    const int saved = errno;
    ::close(opened);
    errno = saved;
    raise_errno(what);
}

// The longest single wait of a write on a full line.
constexpr qint64 write_look_ms = 50;

} // namespace

// Holds the handle for one operation: the handle cannot be closed (and its
// number reused) while any Use of it is alive.
class SerialPort::Use {
public:
    explicit Use(SerialPort& port) : port(port) {
        QMutexLocker lock(&port.mutex);
        if (port.fd < 0 || port.closing)
            throw SerialPortError("the serial port is not open");
        fd = port.fd;
        wake_fd = port.wake_fd;
        ++port.users;
    }
    ~Use() {
        QMutexLocker lock(&port.mutex);
        if (--port.users == 0)
            port.idle.wakeAll();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Waits for `events` on the handle or for close(); false on close or time-out.
    bool wait(short events, int timeout_ms, short* revents) const {
        pollfd p[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
        const int ready = ::poll(p, 2, timeout_ms);
        if (ready < 0 && errno != EINTR)
            raise_errno(QStringLiteral("serial port poll failed"));
        *revents = ready > 0 ? p[0].revents : 0;
        return ready > 0 && !(p[1].revents & POLLIN);
    }

    SerialPort& port;
    int fd = -1;
    int wake_fd = -1;
};

QString serial_device_path(const QString& name) {
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::open(const QString& name) {
    close();
    const QString path = serial_device_path(name);
    if (name.trimmed().isEmpty())
        throw SerialPortError("no port name given");
    const int opened =
        ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        raise_errno(QStringLiteral("cannot open %1").arg(path));
    // Programs that lock the port keep it; TIOCEXCL keeps out those that do not.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0)
        give_up_open(opened, QStringLiteral("%1 is in use").arg(path));
    termios tio{};
    if (::tcgetattr(opened, &tio) != 0)
        give_up_open(opened, QStringLiteral("%1 is not a serial port").arg(path));
    if (::ioctl(opened, TIOCEXCL) != 0)
        give_up_open(opened, QStringLiteral("cannot take %1 for this program").arg(path));
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(opened, TCSANOW, &tio) != 0) {
        ::ioctl(opened, TIOCNXCL);
        give_up_open(opened, QStringLiteral("cannot configure %1").arg(path));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::ioctl(opened, TIOCNXCL);
        give_up_open(opened, QStringLiteral("cannot open %1").arg(path));
    }
    QMutexLocker lock(&mutex);
    fd = opened;
    wake_fd = wake;
    closing = false;
    port_name = name;
}

void SerialPort::discard_input() {
    Use use(*this);
    if (::tcflush(use.fd, TCIFLUSH) != 0)
        raise_errno(QStringLiteral("cannot discard input"));
}

int SerialPort::bytes_waiting() {
    Use use(*this);
    // A hung-up line reports no bytes through FIONREAD; poll tells it apart.
    pollfd p{use.fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 && errno != EINTR)
        raise_errno(QStringLiteral("serial port poll failed"));
    if (p.revents & (POLLERR | POLLNVAL))
        throw SerialPortError("serial port error");
    int waiting = 0;
    if (::ioctl(use.fd, FIONREAD, &waiting) != 0)
        raise_errno(QStringLiteral("cannot query waiting bytes"));
    if (waiting == 0 && (p.revents & POLLHUP))
        throw SerialPortError("the serial line was hung up");
    return waiting;
}

QByteArray SerialPort::read(int count) {
    Use use(*this);
    QByteArray bytes(count, Qt::Uninitialized);
    const ssize_t got = ::read(use.fd, bytes.data(), static_cast<size_t>(count));
    if (got < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return QByteArray();
        raise_errno(QStringLiteral("serial read failed"));
    }
    bytes.resize(static_cast<int>(got));
    return bytes;
}

void SerialPort::write_all(const QByteArray& bytes, int timeout_ms) {
    Use use(*this);
    const WaitDeadline deadline{std::chrono::milliseconds(timeout_ms)};
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(use.fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            raise_errno(QStringLiteral("serial write failed after %1 of %2 bytes")
                            .arg(done)
                            .arg(bytes.size()));
        // The output buffer is full: wait until the line has taken some of it,
        // looking at the wait clock now and then (a test may move it on).
        if (deadline.has_expired())
            throw SerialPortError(
                QStringLiteral("the serial port took only %1 of %2 bytes in %3 ms")
                    .arg(done)
                    .arg(bytes.size())
                    .arg(timeout_ms)
                    .toStdString());
        const auto slice = std::min<qint64>(deadline.remaining().count(), write_look_ms);
        short revents = 0;
        if (!use.wait(POLLOUT, static_cast<int>(slice), &revents)) {
            if (!is_open())
                throw SerialPortError("the serial port was closed during a write");
            continue;
        }
        if ((revents & (POLLERR | POLLHUP | POLLNVAL)) && !(revents & POLLOUT))
            throw SerialPortError("the serial line failed during a write");
    }
}

bool SerialPort::wait_readable(int timeout_ms) {
    Use use(*this);
    short revents = 0;
    // Errors and hang-ups surface in the next bytes_waiting().
    return use.wait(POLLIN, timeout_ms, &revents);
}

bool SerialPort::is_open() const {
    QMutexLocker lock(&mutex);
    return fd >= 0 && !closing;
}

QString SerialPort::name() const {
    QMutexLocker lock(&mutex);
    return port_name;
}

void SerialPort::close() {
    QMutexLocker lock(&mutex);
    if (closing) {
        // Another thread is closing: return once it has released the handle.
        while (fd >= 0)
            idle.wait(&mutex);
        return;
    }
    if (fd < 0)
        return;
    closing = true;
    const quint64 one = 1;
    if (::write(wake_fd, &one, sizeof one) < 0) {
        // A counter at its limit is still readable: the waiters wake all the same.
    }
    while (users > 0)
        idle.wait(&mutex);
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    ::close(wake_fd);
    fd = wake_fd = -1;
    closing = false;
    idle.wakeAll();
}
