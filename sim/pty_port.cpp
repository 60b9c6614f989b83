#include "pty_port.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace armsim {

namespace {

// Bytes left unread on the controller's side above which frames are dropped: well
// below the terminal's input buffer, so no write is ever cut short.
constexpr int backlog_limit = 2048;

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::string PtyPort::open() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return failure("posix_openpt");
    if (::grantpt(master_) != 0)
        return failure("grantpt");
    if (::unlockpt(master_) != 0)
        return failure("unlockpt");
    const char* name = ::ptsname(master_);
    if (name == nullptr)
        return failure("ptsname");
    device_ = name;

    slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return failure("open slave");
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0)
        return failure("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
        return failure("tcsetattr");

    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
        return failure("fcntl");
    return {};
}

void PtyPort::close() {
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

ssize_t PtyPort::read_some(std::uint8_t* buffer, std::size_t size) {
    const ssize_t n = ::read(master_, buffer, size);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return n;
}

bool PtyPort::write_frame(const Bytes& frame) {
    int waiting = 0;
    if (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting > backlog_limit)
        return false;
    const ssize_t n = ::write(master_, frame.data(), frame.size());
    return n == static_cast<ssize_t>(frame.size());
}

std::string DeviceLink::place(const std::string& path, const std::string& target) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return path + " exists and is not a symlink";
        if (::unlink(path.c_str()) != 0)
            return failure(("unlink " + path).c_str());
    }
    if (::symlink(target.c_str(), path.c_str()) != 0)
        return failure(("symlink " + path).c_str());
    path_ = path;
    target_ = target;
    return {};
}

void DeviceLink::remove() {
    if (path_.empty())
        return;
    // Leave a link that another simulator has put in its place.
    char buffer[4096];
    const ssize_t n = ::readlink(path_.c_str(), buffer, sizeof buffer - 1);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_)
        ::unlink(path_.c_str());
    path_.clear();
}

} // namespace armsim
