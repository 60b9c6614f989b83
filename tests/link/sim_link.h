#pragma once

// The shared port opened on the arm simulator, for the command and wait tests:
// what a step put on the wire is read back from the simulator's frame log.
// MemoryLink runs the simulator's core in memory (the unit tests of the
// commands and the waits); SimLink runs the armsim program on a pty.
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/serial_port.h"
#include "link/tx_packet.h"
#include "tests/support/armsim_process.h"
#include "tests/support/memory_arm.h"
#include "tests/support/waiting.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <functional>
#include <memory>

// The frames that `step` put on the wire through the shared port. A marker (the
// version query) follows the step; everything logged before it belongs to the
// step. When the step closed the port, the log is read after a short pause.
template <typename Arm>
QStringList frames_sent_by(const Arm& sim, const std::function<void()>& step) {
    const QString marker = QStringLiteral("BB BB 02 02 02 FC");
    const int before = sim.frames().size();
    step();
    const std::shared_ptr<SerialPort> port = arm_state().sers();
    if (port && port->is_open() && TxPacket(version_query_packet()) == TxResult::sent) {
        const QDeadlineTimer deadline(5000);
        QStringList frames;
        for (;;) {
            frames = sim.frame_hex().mid(before);
            if (frames.contains(marker) || deadline.hasExpired())
                break;
            QTest::qWait(10);
        }
        const int at = frames.lastIndexOf(marker);
        if (at < 0)
            return {QStringLiteral("marker never arrived")};
        return frames.mid(0, at);
    }
    QTest::qWait(300);
    return sim.frame_hex().mid(before);
}

template <typename Arm> class ArmLink {
public:
    // Starts the simulator; the port is opened by open().
    explicit ArmLink(const QStringList& options = {}) : sim(options) {}
    ~ArmLink() { close(); }

    bool started() const { return sim.started(); }

    // Opens a fresh port on the simulator (or `made`, when given), publishes
    // it and raises the link flag; with `receive`, starts a receiver on it too.
    void open(bool receive, std::shared_ptr<SerialPort> made = nullptr) {
        close();
        if (made)
            made->open(sim.device());
        port = made ? std::move(made) : open_serial_port(sim.device());
        arm_state().set_sers(port);
        arm_state().ping_flag = true;
        if (receive) {
            receiver = std::make_unique<DataReceive>(arm_state());
            receiver->start_receiving();
        }
    }

    // Stops the receiver (if any) and closes the port.
    void close() {
        if (receiver) {
            receiver->flag_change();
            receiver->wait();
            receiver.reset();
        }
        if (port)
            port->close();
    }

    // The frames that `step` put on the wire through the shared port.
    QStringList sent_by(const std::function<void()>& step) { return frames_sent_by(sim, step); }

    Arm sim;
    std::shared_ptr<SerialPort> port;
    std::unique_ptr<DataReceive> receiver;
};

using SimLink = ArmLink<ArmsimProcess>;
using MemoryLink = ArmLink<MemoryArm>;
