#pragma once

#include "link/serial_port.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class WaitWakeup;

// The target of a watched point movement: type (3 absolute, 4 relative) and x, y, z.
struct PointTarget {
    int type = 0;
    double x = 0, y = 0, z = 0;
};

// What a registered wait waits for.
enum class WaitKind {
    point_movement,            // arrival within 2 of the target (relative: of a start plus it)
    zero_position,             // a report within 2 of the zero position
    sliding_table_zero,        // the sliding table's reply: at zero
    sliding_table_in_position, // the sliding table's reply: in position
    calibration,               // the calibration reply (only while calibration_ctr is 2)
    devices_reply,             // the attached devices reply
    status_report,             // never marked: woken by every status report
};

// Where the sliding table was last sent, and whether it has since said it is there.
struct SlidingTableView {
    std::optional<double> target; // none until a position or zero command went out
    bool arrived = false;
};

// The one process-wide record of what the arm has reported and what the
// threads of the controller are doing. Flags and integers are atomic; lists
// and texts are replaced whole under `mutex` through the accessors.
//
// A thread that waits for a report registers a wait record under the same
// lock; the receiver tests each report against the records and marks the
// ones it completes, in one locked step, and wakes their waiters. A record
// sees only reports handled after it was registered, and a report for a wait
// that has ended finds no record, so no report is taken for another wait.
class ArmState {
public:
    ArmState();

    // Gives every field its initial value again (program start, tests).
    void reset();

    // The port opened by the last connect; stays set, possibly closed, afterwards.
    std::shared_ptr<SerialPort> sers() const;
    void set_sers(std::shared_ptr<SerialPort> port);

    std::atomic<bool> ping_flag{false};
    // Where the couplet's writing stands is the window's JobState, not here.
    std::atomic<bool> sliding_table_flag{false};
    // The arm was stopped (out of bounds, a failed step, end): no frame of a
    // job thread goes out until the next job starts (link/arm_halt.h).
    std::atomic<bool> motion_halt{false};
    // The completed-path count of the latest status report ("reuse" in the
    // arm's report); the path streaming waits for it and writes 0 after a character.
    std::atomic<int> reuse_num{0};
    // Status reports taken in (wrapping): tells a count reported afresh from one held.
    std::atomic<int> status_reports{0};
    std::atomic<int> vcode{no_vcode}; // no_vcode until the arm reports its firmware code
    std::atomic<int> calibration_state{0};
    // The calibration phase the controller has begun (CalibrationPhase): 0
    // none yet, 1 entered, 2 calibrating; never 3, and not reset after a run.
    // Calibration replies count only in 2.
    std::atomic<int> calibration_ctr{0};
    std::atomic<bool> firmware_update_flag{false};
    // Out of bounds (yuejie): the arm's out-of-bounds report has been shown
    // since the last connect or start, so it is not shown again.
    std::atomic<bool> yuejie_flag{false};

    static constexpr int no_vcode = -1;
    static constexpr std::array<double, 3> zero_position{0, -247, 144};
    static inline const QString down_height2 = QStringLiteral("85.30");

    // Registers a wait; its reports count from now on. `wakeup` (may be null)
    // is woken when the record is marked. Returns the record's number.
    int begin_wait(WaitKind kind, WaitWakeup* wakeup, PointTarget target = {});
    // Removes the record; later reports for it are ignored.
    void end_wait(int number);
    // Whether the receiver has marked the record; for calibration, its result.
    bool wait_arrived(int number) const;
    int wait_result(int number) const;
    // Wakes every registered wait so it re-checks its stops at once
    // (a cancellation, a lost link).
    void wake_waits();
    // The number of registered waits (tests).
    int wait_count() const;
    // The two starts a relative movement's record knows, where known: the
    // latest report before it was registered, and the first report after.
    struct MovementStarts {
        std::optional<std::array<double, 3>> before, after;
    };
    MovementStarts wait_starts(int number) const;
    // The position of the latest status report, if one has come since the reset.
    std::optional<std::array<double, 3>> last_position() const;
    // The farthest the arm went along one axis between the last two status reports.
    double last_report_travel() const;

    // The receiver's side: one status report's position; a sliding-table
    // reply (item 5 zero state, item 7 in position, value 0 or 1); a
    // calibration result. Each marks the records it completes.
    void report_position(double x, double y, double z);
    void report_sliding_table(int item, int value);
    void report_calibration(int result);
    // A position (or zero) command for the sliding table went out.
    void note_sliding_table_target(double position);
    // The sliding table as its commands and replies tell it.
    SlidingTableView sliding_table_view() const;
    void report_devices(std::vector<int> ids);

    std::vector<int> chose_couplet() const;
    void set_chose_couplet(std::vector<int> ids);
    std::vector<int> id_list() const;
    void set_id_list(std::vector<int> ids);
    // The arm's live position as the latest status report gave it: x, y, z as
    // decoder texts (until the first report, the taught ink stone's defaults).
    QStringList reported_position() const;
    void set_reported_position(QStringList xyz);
    // The taught ink-stone position at which the brush is dipped.
    QStringList lnkstone_position2() const;
    void set_lnkstone_position2(QStringList xyz);
    // The arm's live z as decoder text ("85.30" until the first report).
    QString reported_z() const;
    void set_reported_z(QString z);

private:
    struct WaitRecord {
        int number = 0;
        WaitKind kind = WaitKind::point_movement;
        WaitWakeup* wakeup = nullptr;
        PointTarget target;
        bool captured = false; // the start of a point movement is known
        double start_x = 0, start_y = 0, start_z = 0;
        // The latest report before the record: where the arm stood as the command went out.
        std::optional<std::array<double, 3>> start_before;
        bool arrived = false;
        int result = 0;
    };
    WaitRecord* find_wait(int number);
    const WaitRecord* find_wait(int number) const;
    static void mark(WaitRecord& record, int result = 0);
    void note_sliding_table_reply(int item, int value);

    mutable QMutex mutex;
    std::vector<WaitRecord> waits;
    int last_wait_number = 0;
    std::optional<std::array<double, 3>> last_report;
    SlidingTableView table_view;
    std::optional<std::array<double, 3>> report_before_last;
    std::shared_ptr<SerialPort> port;
    std::vector<int> chose_couplet_ids;
    std::vector<int> id_list_ids;
    QStringList reported_xyz;
    QStringList lnkstone_position2_xyz;
    QString reported_z_text;
};

// The controller's machine state.
ArmState& arm_state();

// A wait record registered for as long as this object lives.
class WaitRecordScope {
public:
    WaitRecordScope(ArmState& state, WaitKind kind, WaitWakeup* wakeup, PointTarget target = {})
        : state(state), number(state.begin_wait(kind, wakeup, target)) {}
    ~WaitRecordScope() { state.end_wait(number); }
    WaitRecordScope(const WaitRecordScope&) = delete;
    WaitRecordScope& operator=(const WaitRecordScope&) = delete;

    bool arrived() const { return state.wait_arrived(number); }
    int result() const { return state.wait_result(number); }
    ArmState::MovementStarts starts() const { return state.wait_starts(number); }

private:
    ArmState& state;
    const int number;
};
