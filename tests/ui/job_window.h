#pragma once

// The main window connected to the arm simulator, for the job-control tests:
// stroke files from a fixture, the frames the arm received told as a story.
// MemoryJobWindow runs the simulator's core in memory (the job's unit tests,
// which can hold the arm in a step); JobWindow runs the armsim program.
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/tx_packet.h"
#include "tests/job/frame_story.h"
#include "tests/job/glyph_fixture.h"
#include "tests/support/armsim_process.h"
#include "tests/support/memory_arm.h"
#include "tests/support/message_recorder.h"
#include "tests/support/waiting.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Fast: 1.6 units between two reports.
inline const QStringList quick_arm{"--rate", "500", "--speed", "800", "--table-time", "0.05"};
// As fast again with the same 1.6 units between reports: the arm in memory
// reports 1000 times a second at little cost.
inline const QStringList quicker_arm{"--rate", "1000", "--speed", "1600", "--table-time", "0.05"};
// Four times quicker_arm's speed, and a sliding table that stands at once: for
// whole lines, where neither the arm's nor the table's travel is what a test checks.
inline const QStringList quickest_arm{"--rate", "1000", "--speed", "6400", "--table-time", "0"};
// Slow enough that every step lasts long enough to be caught in it.
inline const QStringList slow_arm{"--rate", "50", "--speed", "40", "--table-time", "0.05"};

// The arm a window gets unless the test says otherwise.
template <typename Arm> QStringList default_arm() {
    return quick_arm;
}
template <> inline QStringList default_arm<MemoryArm>() {
    return quicker_arm;
}

template <typename Arm> class ArmWindow {
public:
    explicit ArmWindow(const QStringList& options = default_arm<Arm>(),
                       GlyphFixture::Kind glyphs = GlyphFixture::Kind::small,
                       const std::set<int>& missing = {})
        : fixture(glyphs, missing), sim(options) {
        arm_state().reset();
        messages = std::make_unique<MessageRecorder>();
        window = std::make_unique<MainWindow>();
        window->update_check_timer().stop();
        const QString device = sim.device();
        window->connection().list_ports = [device] { return QStringList{device}; };
    }
    ~ArmWindow() {
        window.reset();
        messages.reset();
        arm_state().reset();
    }

    // Connects to the simulator and waits for its first report and until the
    // simulator has taken the version query that connecting sends last, so
    // that a mark taken next leaves the connect's frames out.
    bool connect_arm() {
        window->connection().refresh();
        window->form().pushButton_16->click();
        return arm_state().ping_flag &&
               wait_until([] { return arm_state().reported_z() != "85.30"; }, 3000) &&
               wait_until([&] { return frame_story::story(sim.frame_hex()).contains("version?"); },
                          3000);
    }

    // The story of the frames received since the last mark.
    QStringList story() const { return frame_story::story(sim.frame_hex().mid(marked)); }
    // Later stories begin here.
    void mark() { marked = sim.frame_hex().size(); }
    // Waits until the story since the mark ends with `word`.
    bool wait_story_ends(const QString& word, int timeout_ms) const {
        return wait_until([&] { return !story().isEmpty() && story().last() == word; }, timeout_ms);
    }
    bool wait_story_has(const QString& word, int timeout_ms) const {
        return wait_until([&] { return story().contains(word); }, timeout_ms);
    }
    // The story since the mark of everything sent so far: a version query
    // sent now is taken as the last, and once it is in so is all before it.
    QStringList story_of_all_sent() const {
        if (TxPacket(version_query_packet()) != TxResult::sent ||
            !wait_until([&] { return story().contains("version?"); }, 5000))
            return {QStringLiteral("the version query never arrived")};
        QStringList words = story();
        return words.mid(0, words.lastIndexOf("version?"));
    }

    // Leaves out the start's enable pause and the job's pause before each
    // character, for tests that do not measure them.
    void drop_fixed_pauses() {
        window->job().enable_pause_at_start = std::chrono::milliseconds(0);
        window->job().job_pause_before_writing = std::chrono::milliseconds(0);
    }

    bool job_running() const {
        return window->job().writing_job() && window->job().writing_job()->isRunning();
    }
    // The job ended because end or quitting stopped it, not by a bound of its own.
    bool job_ended_by_the_press() const {
        const WriteWord* job = window->job().writing_job();
        return job && job->isFinished() &&
               (job->end_cause() == JobEnd::cancelled || job->end_cause() == JobEnd::halted);
    }
    bool fields_read_only() const {
        return window->form().lineEdit->isReadOnly() && window->form().lineEdit_2->isReadOnly() &&
               window->form().lineEdit_3->isReadOnly() && window->form().lineEdit_4->isReadOnly();
    }
    bool fields_writable() const {
        return !window->form().lineEdit->isReadOnly() && !window->form().lineEdit_2->isReadOnly() &&
               !window->form().lineEdit_3->isReadOnly() && !window->form().lineEdit_4->isReadOnly();
    }

    GlyphFixture fixture;
    Arm sim;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MainWindow> window;

private:
    int marked = 0;
};

using JobWindow = ArmWindow<ArmsimProcess>;
using MemoryJobWindow = ArmWindow<MemoryArm>;
