#include "link/serial_port.h"

#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void raise_errno(const QString& what) {
    throw SerialPortError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
}

} // namespace

QString serial_device_path(const QString& name) {
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

SerialPort::~SerialPort() { close(); }

void SerialPort::open(const QString& name) {
    close();
    const QString path = serial_device_path(name);
    if (name.trimmed().isEmpty())
        throw SerialPortError("no port name given");
    const int opened = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        raise_errno(QStringLiteral("cannot open %1").arg(path));
    // Another program holding the port keeps its lock; we do not share it.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        ::close(opened);
        errno = saved;
        raise_errno(QStringLiteral("%1 is in use").arg(path));
    }
    termios tio{};
    if (::tcgetattr(opened, &tio) != 0) {
        const int saved = errno;
        ::close(opened);
        errno = saved;
        raise_errno(QStringLiteral("%1 is not a serial port").arg(path));
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(opened, TCSANOW, &tio) != 0) {
        const int saved = errno;
        ::close(opened);
        errno = saved;
        raise_errno(QStringLiteral("cannot configure %1").arg(path));
    }
    QMutexLocker lock(&mutex);
    fd = opened;
    port_name = name;
}

int SerialPort::handle() const {
    if (fd < 0)
        throw SerialPortError("the serial port is not open");
    return fd;
}

void SerialPort::discard_input() {
    QMutexLocker lock(&mutex);
    if (::tcflush(handle(), TCIFLUSH) != 0)
        raise_errno(QStringLiteral("cannot discard input"));
}

int SerialPort::bytes_waiting() {
    QMutexLocker lock(&mutex);
    const int h = handle();
    // A hung-up line reports no bytes through FIONREAD; poll tells it apart.
    pollfd p{h, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 && errno != EINTR)
        raise_errno(QStringLiteral("serial port poll failed"));
    if (p.revents & (POLLERR | POLLNVAL))
        throw SerialPortError("serial port error");
    int waiting = 0;
    if (::ioctl(h, FIONREAD, &waiting) != 0)
        raise_errno(QStringLiteral("cannot query waiting bytes"));
    if (waiting == 0 && (p.revents & POLLHUP))
        throw SerialPortError("the serial line was hung up");
    return waiting;
}

QByteArray SerialPort::read(int count) {
    QMutexLocker lock(&mutex);
    const int h = handle();
    QByteArray bytes(count, Qt::Uninitialized);
    const ssize_t got = ::read(h, bytes.data(), static_cast<size_t>(count));
    if (got < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return QByteArray();
        raise_errno(QStringLiteral("serial read failed"));
    }
    bytes.resize(static_cast<int>(got));
    return bytes;
}

qint64 SerialPort::write(const QByteArray& bytes) {
    QMutexLocker lock(&mutex);
    const int h = handle();
    const ssize_t written = ::write(h, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (written < 0)
        raise_errno(QStringLiteral("serial write failed"));
    return written;
}

bool SerialPort::wait_readable(int timeout_ms) {
    int h;
    {
        QMutexLocker lock(&mutex);
        h = handle();
    }
    pollfd p{h, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0 && errno != EINTR)
        raise_errno(QStringLiteral("serial port poll failed"));
    // Errors and hang-ups surface in the next bytes_waiting().
    return ready > 0;
}

bool SerialPort::is_open() const {
    QMutexLocker lock(&mutex);
    return fd >= 0;
}

void SerialPort::close() {
    QMutexLocker lock(&mutex);
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}
