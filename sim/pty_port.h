#pragma once

#include "frame_codec.h"

#include <string>
#include <sys/types.h>

namespace armsim {

// The arm's end of a pseudo-terminal. The simulator keeps a slave descriptor of its
// own open, so the master never reads EIO while no controller has the port open.
class PtyPort {
public:
    PtyPort() = default;
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;
    ~PtyPort() { close(); }

    // Creates the pty in raw mode; returns an error text, empty on success.
    std::string open();
    void close();

    const std::string& device() const { return device_; }
    int fd() const { return master_; }

    // Reads what is waiting without blocking: the byte count, 0 when nothing is
    // waiting, -1 on a port error (errno tells which).
    ssize_t read_some(std::uint8_t* buffer, std::size_t size);

    // Writes a whole frame without blocking. A frame is dropped, never cut, when
    // nobody drains the device (the backlog is full); returns whether it went out.
    bool write_frame(const Bytes& frame);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

// A symlink that names the device, removed again at exit if it still points there.
class DeviceLink {
public:
    DeviceLink() = default;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    ~DeviceLink() { remove(); }

    // Places the link (replacing an existing symlink, never another file); returns an
    // error text, empty on success.
    std::string place(const std::string& path, const std::string& target);
    void remove();

private:
    std::string path_;
    std::string target_;
};

} // namespace armsim
