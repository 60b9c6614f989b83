#pragma once

#include <QByteArray>

#include <vector>

// Reassembles frames from the bytes the port delivers. It decides how many
// bytes to ask for next (3 while no frame is open, then exactly the bytes the
// open frame still lacks), finds the header, drops what lies in front of it
// and checks the checksum of a complete frame. A complete frame whose
// checksum fails loses only its first byte, so that a good frame inside the
// bytes it declared is still found. No I/O.
class FrameAssembler {
public:
    // Bytes without any header are kept until a header shows up; past this
    // size all but the last byte (which may begin a header) are dropped.
    static constexpr int max_buffer = 1024;

    struct Outcome {
        std::vector<QByteArray> frames; // complete frames whose checksum matched, in order
        int checksum_failures = 0;      // false headers given up for their frame's checksum
    };

    // Forgets any half frame (a new connection, a lost link).
    void reset();
    // How many bytes to read next.
    int read_size();
    // Appends what was read and searches for headers until no complete frame
    // is left in the buffer.
    Outcome push(const QByteArray& bytes);

    const QByteArray& buffer() const { return rxpack_list; }
    bool frame_open() const { return flag == 1; }

private:
    // One header search; true when it changed the buffer.
    bool search(Outcome& outcome);

    QByteArray rxpack_list; // the receive buffer
    int flag = 0;           // 1 while the frame whose header leads the buffer is collected, else 0
    int len_num = 3;        // the bytes to read next
};
