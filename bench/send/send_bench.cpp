// Streams 2,000 path-points frames of 242 bytes through a pty whose far end
// reads at 115200 baud (11,520 bytes a second, paced by itself), and prints
// the wall time over the wire time. Every frame must arrive whole and in order.
#include "bench/support/line_feed.h"
#include "link/arm_state.h"
#include "link/frame_codec.h"
#include "link/serial_port.h"
#include "link/tx_packet.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int frames = 2000;
constexpr int frame_size = 242;
using bench::line_bytes_per_second;

std::vector<int> numbered_packet(int number) {
    std::vector<int> packet(239, 0);
    packet[0] = 238;
    packet[1] = 70;
    packet[2] = 4;
    packet[3] = 18;
    packet[4] = number >> 8;
    packet[5] = number & 0xFF;
    return packet;
}

} // namespace

int main() {
    bench::Pty pty;
    if (!bench::open_raw_pty(pty)) {
        std::perror("openpty");
        return 1;
    }
    auto port = std::make_shared<SerialPort>();
    port->open(pty.device);
    const int master = pty.master, slave = pty.slave;
    arm_state().set_sers(port);

    const qint64 total = qint64(frames) * frame_size;
    QByteArray received;
    received.reserve(static_cast<int>(total));
    QElapsedTimer clock;
    std::atomic<bool> started{false};
    // The far end: never ahead of what 115200 baud would have delivered.
    std::thread reader([&] {
        while (!started)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        char buffer[4096];
        while (received.size() < total) {
            const qint64 allowed =
                qint64(clock.nsecsElapsed() * 1e-9 * line_bytes_per_second) - received.size();
            if (allowed <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            const ssize_t n = ::read(master, buffer, std::min<size_t>(sizeof buffer, allowed));
            if (n <= 0)
                break;
            received.append(buffer, static_cast<int>(n));
        }
    });

    clock.start();
    started = true;
    int sent = 0;
    for (int i = 0; i < frames; ++i)
        sent += TxPacket(numbered_packet(i)) == TxResult::sent;
    const double sending_done = clock.nsecsElapsed() * 1e-9;
    reader.join();
    const double wall = clock.nsecsElapsed() * 1e-9;

    int whole = 0;
    for (int i = 0; i < frames; ++i) {
        const QByteArray frame = received.mid(i * frame_size, frame_size);
        if (frame.size() != frame_size)
            break;
        const int number = (quint8(frame[6]) << 8) | quint8(frame[7]);
        whole += quint8(frame[0]) == 0xBB && frame_checksum_matches(frame) && number == i;
    }
    const double wire = total / line_bytes_per_second;
    std::printf("%d frames of %d bytes sent (%d reported sent), %d arrived whole and in order\n",
                frames, frame_size, sent, whole);
    std::printf("senders done after %.2f s; the far end read the last byte after %.2f s; "
                "wire time %.2f s\n",
                sending_done, wall, wire);
    std::printf("send: %.3f x the wire time\n", wall / wire);
    port->close();
    ::close(slave);
    ::close(master);
    return whole == frames && sent == frames ? 0 : 1;
}
