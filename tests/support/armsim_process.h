#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// One frame the simulator received, as its frame log records it.
struct LoggedFrame {
    double seconds = 0;
    QString hex; // "BB BB 03 00 01 01 FE"
    bool bad_checksum = false;
};

// The hex of the frames, in order.
QStringList hex_of(const QList<LoggedFrame>& frames);
// Reads `frames` every `period_ms` until a frame with this hex is among them; false when
// `timeout_ms` ran out first. Serves no events: the arm needs none of this thread.
bool poll_for_frame(const std::function<QList<LoggedFrame>()>& frames, const QString& hex,
                    int timeout_ms, int period_ms);

// The arm simulator program on a pseudo-terminal of its own.
class ArmsimProcess {
public:
    // Starts armsim with the given options; fails the test when it cannot.
    explicit ArmsimProcess(const QStringList& options = {});
    ~ArmsimProcess();

    bool started() const { return !device_path.isEmpty(); }
    QString device() const { return device_path; }
    // The simulator's process id, for tests that stop or kill it.
    qint64 process_id() const { return process.processId(); }
    // Every frame the simulator has received so far.
    QList<LoggedFrame> frames() const;
    // The hex of the received frames, in order.
    QStringList frame_hex() const;
    // Waits up to `timeout_ms` until a frame with this hex has arrived.
    bool wait_for_frame(const QString& hex, int timeout_ms) const;

private:
    std::unique_ptr<QTemporaryDir> dir;
    QProcess process;
    QString device_path;
    QString log_path;
};
