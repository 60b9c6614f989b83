#include "link/win32_serial.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace win32_serial {
namespace {

// A read of bytes already counted as queued completes at once; should a
// driver hold it all the same, it is cancelled after this long (still far
// inside the receiver's 2 s silence rule), so a read never waits for new bytes.
constexpr DWORD queued_read_grace_ms = 500;

std::string system_message(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    if (message.empty())
        message = "system error";
    return message + " (error " + std::to_string(code) + ")";
}

[[noreturn]] void raise(const std::string& what, DWORD code) {
    throw PortError(what + ": " + system_message(code));
}

void reset(OVERLAPPED& overlapped) {
    const HANDLE event = overlapped.hEvent;
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
}

} // namespace

std::string device_path(const std::string& name) {
    return name.find('\\') != std::string::npos ? name : "\\\\.\\" + name;
}

struct Port::Impl {
    // Counts a call as inside the handle, so that close waits for it.
    class InUse {
    public:
        explicit InUse(Impl& port) : port(port) {
            std::lock_guard<std::mutex> lock(port.mutex);
            if (port.handle == INVALID_HANDLE_VALUE || port.closing)
                throw PortError("the serial port is not open");
            ++port.users;
            handle = port.handle;
        }
        ~InUse() {
            std::lock_guard<std::mutex> lock(port.mutex);
            if (--port.users == 0)
                port.idle.notify_all();
        }
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;

        HANDLE handle = INVALID_HANDLE_VALUE;

    private:
        Impl& port;
    };

    Impl() {
        wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        rx.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        tx.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!wake || !rx.hEvent || !tx.hEvent) {
            const DWORD code = GetLastError();
            release_events();
            raise("cannot create the serial port's events", code);
        }
    }
    ~Impl() { release_events(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void release_events() {
        for (HANDLE event : {wake, rx.hEvent, tx.hEvent})
            if (event)
                CloseHandle(event);
    }

    // Takes in the pending one-byte read if it has ended (or waits for it).
    // Our own cancellations are no failure; any other error stays until close.
    void reap_lookahead(HANDLE h, bool wait) {
        if (!rx_pending)
            return;
        DWORD got = 0;
        if (GetOverlappedResult(h, &rx, &got, wait ? TRUE : FALSE)) {
            rx_pending = false;
            have_lookahead = got == 1;
            return;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return;
        rx_pending = false;
        if (code != ERROR_OPERATION_ABORTED)
            rx_error = code;
    }

    void cancel_lookahead(HANDLE h) {
        if (rx_pending) {
            CancelIoEx(h, &rx);
            reap_lookahead(h, true);
        }
        have_lookahead = false;
    }

    std::mutex mutex;
    std::condition_variable idle;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool closing = false;
    int users = 0;
    HANDLE wake = nullptr; // set while a close is under way

    // Reader side. A one-byte read left pending is the wait for readable
    // bytes; the byte it brings is handed out before the queued ones.
    std::mutex rx_mutex;
    OVERLAPPED rx{};
    bool rx_pending = false;
    bool have_lookahead = false;
    char lookahead = 0;
    DWORD rx_error = 0;

    std::mutex tx_mutex;
    OVERLAPPED tx{};
};

Port::Port() : impl(std::make_unique<Impl>()) {}

Port::~Port() {
    close();
}

void Port::open(const std::string& name) {
    close();
    if (name.find_first_not_of(" \t") == std::string::npos)
        throw PortError("no port name given");
    const std::string path = device_path(name);
    // No sharing: a second opener is refused, as another program holding the port is.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION)
            raise(path + " is in use", code);
        raise("cannot open " + path, code);
    }
    auto fail = [h](const std::string& what) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        raise(what, code);
    };
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        fail(path + " is not a serial port");
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb))
        fail("cannot configure " + path);
    // A read returns the bytes already received, or waits for the first
    // one; only the one-byte wait ever starts a read with nothing queued.
    // Writes have no driver time-out: write() bounds them itself.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
    if (!SetCommTimeouts(h, &timeouts))
        fail("cannot configure " + path);

    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->handle = h;
    impl->rx_pending = false;
    impl->have_lookahead = false;
    impl->rx_error = 0;
}

void Port::discard_input() {
    Impl::InUse use(*impl);
    std::lock_guard<std::mutex> lock(impl->rx_mutex);
    impl->cancel_lookahead(use.handle);
    if (!PurgeComm(use.handle, PURGE_RXCLEAR))
        raise("cannot discard input", GetLastError());
}

std::size_t Port::bytes_waiting() {
    Impl::InUse use(*impl);
    std::lock_guard<std::mutex> lock(impl->rx_mutex);
    impl->reap_lookahead(use.handle, false);
    if (impl->rx_error)
        raise("serial port error", impl->rx_error);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(use.handle, &errors, &status))
        raise("serial port error", GetLastError());
    // Bytes behind a pending read reach us through it first.
    if (impl->rx_pending)
        return 0;
    return (impl->have_lookahead ? 1 : 0) + status.cbInQue;
}

std::size_t Port::read(char* into, std::size_t count) {
    if (count == 0)
        return 0;
    Impl::InUse use(*impl);
    std::lock_guard<std::mutex> lock(impl->rx_mutex);
    impl->reap_lookahead(use.handle, false);
    std::size_t taken = 0;
    if (impl->have_lookahead) {
        into[taken++] = impl->lookahead;
        impl->have_lookahead = false;
    }
    if (impl->rx_pending || taken == count)
        return taken;
    if (impl->rx_error) {
        if (taken > 0)
            return taken;
        raise("serial read failed", impl->rx_error);
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(use.handle, &errors, &status)) {
        if (taken > 0)
            return taken;
        raise("serial read failed", GetLastError());
    }
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - taken, status.cbInQue));
    if (wanted == 0)
        return taken;
    reset(impl->rx);
    if (!ReadFile(use.handle, into + taken, wanted, nullptr, &impl->rx)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING)
            raise("serial read failed", code);
        if (WaitForSingleObject(impl->rx.hEvent, queued_read_grace_ms) != WAIT_OBJECT_0)
            CancelIoEx(use.handle, &impl->rx);
    }
    DWORD got = 0;
    if (!GetOverlappedResult(use.handle, &impl->rx, &got, TRUE)) {
        const DWORD code = GetLastError();
        if (code != ERROR_OPERATION_ABORTED)
            raise("serial read failed", code);
    }
    return taken + got;
}

void Port::write(const char* bytes, std::size_t count, int bound_ms) {
    Impl::InUse use(*impl);
    std::lock_guard<std::mutex> lock(impl->tx_mutex);
    reset(impl->tx);
    const DWORD size = static_cast<DWORD>(count);
    if (!WriteFile(use.handle, bytes, size, nullptr, &impl->tx)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING)
            raise("serial write failed", code);
        // The device's buffer is full: wait for it to drain, up to the bound.
        const HANDLE events[2] = {impl->tx.hEvent, impl->wake};
        const DWORD woken =
            WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(std::max(bound_ms, 0)));
        if (woken != WAIT_OBJECT_0) {
            CancelIoEx(use.handle, &impl->tx);
            DWORD written = 0;
            GetOverlappedResult(use.handle, &impl->tx, &written, TRUE);
            if (woken == WAIT_OBJECT_0 + 1)
                throw PortError("the serial port was closed during a write");
            throw PortError("the serial port took only " + std::to_string(written) + " of " +
                            std::to_string(count) + " bytes in " + std::to_string(bound_ms) +
                            " ms");
        }
    }
    DWORD written = 0;
    if (!GetOverlappedResult(use.handle, &impl->tx, &written, TRUE))
        raise("serial write failed", GetLastError());
    if (written != size)
        throw PortError("serial write cut short: " + std::to_string(written) + " of " +
                        std::to_string(count) + " bytes");
}

bool Port::wait_readable(int timeout_ms) {
    Impl::InUse use(*impl);
    std::lock_guard<std::mutex> lock(impl->rx_mutex);
    impl->reap_lookahead(use.handle, false);
    if (impl->have_lookahead || impl->rx_error)
        return true;
    if (!impl->rx_pending) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(use.handle, &errors, &status)) {
            impl->rx_error = GetLastError();
            return true;
        }
        if (status.cbInQue > 0)
            return true;
        reset(impl->rx);
        impl->rx_pending = true;
        if (!ReadFile(use.handle, &impl->lookahead, 1, nullptr, &impl->rx)) {
            const DWORD code = GetLastError();
            if (code != ERROR_IO_PENDING) {
                impl->rx_pending = false;
                impl->rx_error = code;
                return true;
            }
        }
    }
    const HANDLE events[2] = {impl->rx.hEvent, impl->wake};
    const DWORD woken =
        WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(std::max(timeout_ms, 0)));
    if (woken != WAIT_OBJECT_0)
        return false; // the time-out, or a close under way
    impl->reap_lookahead(use.handle, false);
    return impl->have_lookahead || impl->rx_error;
}

bool Port::is_open() const {
    std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->handle != INVALID_HANDLE_VALUE && !impl->closing;
}

void Port::close() {
    std::unique_lock<std::mutex> lock(impl->mutex);
    if (impl->handle == INVALID_HANDLE_VALUE)
        return;
    if (impl->closing) {
        impl->idle.wait(lock, [this] { return impl->handle == INVALID_HANDLE_VALUE; });
        return;
    }
    impl->closing = true;
    SetEvent(impl->wake);
    impl->idle.wait(lock, [this] { return impl->users == 0; });
    {
        std::lock_guard<std::mutex> rx_lock(impl->rx_mutex);
        impl->cancel_lookahead(impl->handle);
        impl->rx_error = 0;
    }
    CloseHandle(impl->handle);
    impl->handle = INVALID_HANDLE_VALUE;
    ResetEvent(impl->wake);
    impl->closing = false;
    impl->idle.notify_all();
}

} // namespace win32_serial
