#include "tests/support/memory_arm.h"

#include "arm_model.h"
#include "frame_reader.h"
#include "sim_options.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <cmath>

struct MemoryArm::Model {
    explicit Model(const armsim::SimOptions& options) : options(options), arm(options.arm) {}
    armsim::SimOptions options;
    armsim::ArmModel arm;
    armsim::FrameReader reader;
};

namespace {

std::atomic<int> arms_made{0};

} // namespace

MemoryArm::MemoryArm(const QStringList& options) {
    std::vector<std::string> args;
    for (const QString& option : options)
        args.push_back(option.toStdString());
    const armsim::ParseResult parsed = armsim::parse_options(args);
    const armsim::SimOptions& o = parsed.options;
    // Files and links are the armsim program's; a test that needs them runs it.
    if (!parsed.ok() || o.help || !o.link_path.empty() || !o.frame_log_path.empty() ||
        !o.sheet_path.empty() || !o.report_path.empty() || !o.firmware_out_path.empty()) {
        qWarning("memory arm: options not for an arm in memory: %s",
                 qPrintable(options.join(QLatin1Char(' '))));
        return;
    }
    model = std::make_unique<Model>(o);
    device_name = QStringLiteral("memory-arm-%1").arg(++arms_made);
    opener.add(device_name, line);
    running = true;
    arm_thread = std::thread([this] { run(); });
}

MemoryArm::~MemoryArm() {
    stopping = true;
    if (arm_thread.joinable())
        arm_thread.join();
}

QList<LoggedFrame> MemoryArm::frames() const {
    QMutexLocker lock(&mutex);
    return log;
}

QStringList MemoryArm::frame_hex() const {
    return hex_of(frames());
}

bool MemoryArm::wait_for_frame(const QString& hex, int timeout_ms) const {
    return poll_for_frame([this] { return frames(); }, hex, timeout_ms, 2);
}

void MemoryArm::hold() {
    holding = true;
}

void MemoryArm::release() {
    holding = false;
}

void MemoryArm::hold_when(std::function<bool(const QString& hex)> when) {
    QMutexLocker lock(&mutex);
    trigger = std::move(when);
}

void MemoryArm::advance(double seconds) {
    QMutexLocker lock(&mutex);
    pending_advance += seconds;
}

// The armsim program's loop (sim/sim_runner.cpp) with the memory port for the
// pty: bring the model up to date, act on the frames received, send the
// replies, and a status report at each report time.
void MemoryArm::run() {
    using Clock = std::chrono::steady_clock;
    const armsim::SimOptions& o = model->options;
    armsim::ArmModel& arm = model->arm;
    const Clock::time_point start = Clock::now();
    const auto seconds_since_start = [&](Clock::time_point t) {
        return std::chrono::duration<double>(t - start).count();
    };
    const auto report_period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.rate));
    Clock::time_point last_tick = start;
    Clock::time_point next_report = start;
    int consumed = 0;
    bool silent = false;
    std::uint32_t noise = 0x2545F491u;

    const auto send = [&](const armsim::Bytes& frame) {
        if (!silent)
            line->feed(QByteArray(reinterpret_cast<const char*>(frame.data()),
                                  static_cast<int>(frame.size())));
    };
    while (!stopping) {
        Clock::time_point now = Clock::now();
        double wait = std::chrono::duration<double>(next_report - now).count();
        const double reply = arm.seconds_to_next_reply();
        if (reply >= 0 && !holding)
            wait = std::min(wait, reply);
        wait = std::clamp(wait, 0.0, 0.05); // and look at `stopping` now and then
        const QByteArray received =
            line->written_from(consumed, static_cast<int>(std::ceil(wait * 1000.0)));
        consumed += received.size();

        now = Clock::now();
        const double t = seconds_since_start(now);
        if (o.hangup_after >= 0 && t >= o.hangup_after) {
            line->fail(QStringLiteral("the serial line was hung up"));
            return;
        }
        if (o.silent_after >= 0 && t >= o.silent_after)
            silent = true;

        double advance_by = 0;
        {
            QMutexLocker lock(&mutex);
            std::swap(advance_by, pending_advance);
        }
        const double dt = std::chrono::duration<double>(now - last_tick).count();
        arm.tick((holding ? 0 : dt) + advance_by);
        last_tick = now;

        const auto* bytes = reinterpret_cast<const std::uint8_t*>(received.constData());
        model->reader.feed(bytes, static_cast<std::size_t>(received.size()),
                           [&](const armsim::ReceivedFrame& frame) {
                               const QString hex =
                                   QString::fromStdString(armsim::to_hex(frame.bytes));
                               {
                                   QMutexLocker lock(&mutex);
                                   log << LoggedFrame{t, hex, !frame.checksum_ok};
                                   if (trigger && trigger(hex)) {
                                       trigger = nullptr;
                                       holding = true;
                                   }
                               }
                               if (frame.checksum_ok)
                                   arm.handle_frame(frame.bytes);
                           });
        for (const armsim::Bytes& frame : arm.take_replies())
            send(frame);
        for (const std::string& note : arm.take_notes()) {
            QMutexLocker lock(&mutex);
            noted << QString::fromStdString(note);
        }
        arm.take_character_finished();

        if (now >= next_report) {
            if (o.garbage) {
                // As armsim: a few bytes that are never a header, before the report.
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                armsim::Bytes junk(1 + noise % 3);
                for (std::size_t i = 0; i < junk.size(); ++i) {
                    const auto b = static_cast<std::uint8_t>(noise >> (8 * (i + 1)));
                    junk[i] = b == armsim::frame_header ? 0x5A : b;
                }
                send(junk);
            }
            send(arm.status_report());
            arm.report_sent();
            next_report += report_period;
            if (next_report <= now)
                next_report = now + report_period;
        }
    }
}

QStringList MemoryArm::notes() const {
    QMutexLocker lock(&mutex);
    return noted;
}
