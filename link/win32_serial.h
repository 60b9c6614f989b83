#pragma once

// The serial port over the Win32 communications API. It uses no Qt types, so
// it builds on its own with a Windows cross compiler; SerialPort on Windows
// is a thin adaptor over it.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace win32_serial {

// A failure of the port itself: device removed, driver error, port closed,
// a write that the device did not take within its bound.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "COM7" -> "\\.\COM7" (needed from COM10 on); a name that already holds a
// backslash is used as it stands.
std::string device_path(const std::string& name);

// One port at 115200 baud, 8N1, no flow control, binary. Used from several
// threads: one reader (wait_readable, bytes_waiting, read, discard_input),
// writers, and a close from any thread, which wakes a waiting reader or
// writer; the handle is released only once no call is inside it.
class Port {
public:
    Port();
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Throws PortError with the reason when the port cannot be opened.
    void open(const std::string& name);
    void discard_input();
    std::size_t bytes_waiting();
    // Up to `count` bytes that have arrived; never waits.
    std::size_t read(char* into, std::size_t count);
    // Writes all `count` bytes, waiting up to `bound_ms` for the device to
    // take them; anything less is a PortError (the caller closes the port).
    void write(const char* bytes, std::size_t count, int bound_ms);
    // Waits up to `timeout_ms` for bytes; true when some are waiting or the
    // port has failed (the next call reports the failure). A close ends the
    // wait at once with false.
    bool wait_readable(int timeout_ms);
    bool is_open() const;
    void close();

private:
    struct Impl; // the Win32 handle, events and overlapped records
    std::unique_ptr<Impl> impl;
};

} // namespace win32_serial
