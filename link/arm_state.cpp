#include "link/arm_state.h"

#include "base/polling_wait.h"
#include "link/protocol_codes.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {
const QStringList default_ink_stone{QStringLiteral("-7.39"), QStringLiteral("-237.91"),
                                    QStringLiteral("91.22")};

// The arrival tolerance of point movements and the zero position, bounds included.
bool within(double value, double target) {
    return target - 2 <= value && value <= target + 2;
}
} // namespace

ArmState::ArmState() {
    reset();
}

void ArmState::reset() {
    for (std::atomic<bool>* flag :
         {&ping_flag, &sliding_table_flag, &motion_halt, &firmware_update_flag, &yuejie_flag})
        *flag = false;
    for (std::atomic<int>* value :
         {&reuse_num, &status_reports, &calibration_state, &calibration_ctr})
        *value = 0;
    vcode = no_vcode;
    QMutexLocker lock(&mutex);
    port.reset();
    waits.clear();
    last_report.reset();
    table_view = {};
    report_before_last.reset();
    chose_couplet_ids.clear();
    id_list_ids.clear();
    reported_xyz = default_ink_stone;
    lnkstone_position2_xyz = default_ink_stone;
    reported_z_text = down_height2;
}

std::shared_ptr<SerialPort> ArmState::sers() const {
    QMutexLocker lock(&mutex);
    return port;
}

void ArmState::set_sers(std::shared_ptr<SerialPort> new_port) {
    QMutexLocker lock(&mutex);
    port = std::move(new_port);
}

#define ROZO_GUARDED_FIELD(type, getter, setter, member)                                           \
    type ArmState::getter() const {                                                                \
        QMutexLocker lock(&mutex);                                                                 \
        return member;                                                                             \
    }                                                                                              \
    void ArmState::setter(type value) {                                                            \
        QMutexLocker lock(&mutex);                                                                 \
        member = std::move(value);                                                                 \
    }

ROZO_GUARDED_FIELD(std::vector<int>, chose_couplet, set_chose_couplet, chose_couplet_ids)
ROZO_GUARDED_FIELD(std::vector<int>, id_list, set_id_list, id_list_ids)
ROZO_GUARDED_FIELD(QStringList, reported_position, set_reported_position, reported_xyz)
ROZO_GUARDED_FIELD(QStringList, lnkstone_position2, set_lnkstone_position2, lnkstone_position2_xyz)
ROZO_GUARDED_FIELD(QString, reported_z, set_reported_z, reported_z_text)

#undef ROZO_GUARDED_FIELD

int ArmState::begin_wait(WaitKind kind, WaitWakeup* wakeup, PointTarget target) {
    QMutexLocker lock(&mutex);
    const int number = ++last_wait_number;
    WaitRecord record;
    record.number = number;
    record.kind = kind;
    record.wakeup = wakeup;
    record.target = target;
    record.start_before = last_report;
    waits.push_back(record);
    return number;
}

void ArmState::end_wait(int number) {
    QMutexLocker lock(&mutex);
    waits.erase(std::remove_if(waits.begin(), waits.end(),
                               [&](const WaitRecord& r) { return r.number == number; }),
                waits.end());
}

ArmState::WaitRecord* ArmState::find_wait(int number) {
    for (WaitRecord& r : waits)
        if (r.number == number)
            return &r;
    return nullptr;
}

const ArmState::WaitRecord* ArmState::find_wait(int number) const {
    return const_cast<ArmState*>(this)->find_wait(number);
}

bool ArmState::wait_arrived(int number) const {
    QMutexLocker lock(&mutex);
    const WaitRecord* r = find_wait(number);
    return r && r->arrived;
}

int ArmState::wait_result(int number) const {
    QMutexLocker lock(&mutex);
    const WaitRecord* r = find_wait(number);
    return r ? r->result : 0;
}

ArmState::MovementStarts ArmState::wait_starts(int number) const {
    QMutexLocker lock(&mutex);
    MovementStarts starts;
    if (const WaitRecord* r = find_wait(number)) {
        starts.before = r->start_before;
        if (r->captured)
            starts.after = std::array<double, 3>{r->start_x, r->start_y, r->start_z};
    }
    return starts;
}

std::optional<std::array<double, 3>> ArmState::last_position() const {
    QMutexLocker lock(&mutex);
    return last_report;
}

double ArmState::last_report_travel() const {
    QMutexLocker lock(&mutex);
    if (!last_report || !report_before_last)
        return 0;
    double travel = 0;
    for (size_t i = 0; i < 3; ++i)
        travel = std::max(travel, std::abs((*last_report)[i] - (*report_before_last)[i]));
    return travel;
}

int ArmState::wait_count() const {
    QMutexLocker lock(&mutex);
    return static_cast<int>(waits.size());
}

void ArmState::wake_waits() {
    QMutexLocker lock(&mutex);
    for (WaitRecord& r : waits)
        if (r.wakeup)
            r.wakeup->wake();
}

void ArmState::mark(WaitRecord& record, int result) {
    record.arrived = true;
    record.result = result;
    if (record.wakeup)
        record.wakeup->wake();
}

void ArmState::report_position(double x, double y, double z) {
    QMutexLocker lock(&mutex);
    report_before_last = last_report;
    last_report = std::array<double, 3>{x, y, z};
    for (WaitRecord& r : waits) {
        if (r.kind == WaitKind::status_report) {
            if (r.wakeup)
                r.wakeup->wake();
            continue;
        }
        if (r.arrived)
            continue;
        if (r.kind == WaitKind::zero_position) {
            if (within(x, zero_position[0]) && within(y, zero_position[1]) &&
                within(z, zero_position[2]))
                mark(r);
            continue;
        }
        if (r.kind != WaitKind::point_movement)
            continue;
        // The first report after the record is one start of a relative
        // movement; it is compared at once, so a movement by 0 arrives on it.
        if (!r.captured) {
            r.captured = true;
            r.start_x = x;
            r.start_y = y;
            r.start_z = z;
        }
        const PointTarget& t = r.target;
        const auto arrived_from = [&](double sx, double sy, double sz) {
            return within(x, sx + t.x) && within(y, sy + t.y) && within(z, sz + t.z);
        };
        bool arrived = false;
        if (t.type != 4) {
            arrived = arrived_from(0, 0, 0);
        } else {
            // The report before the record (it is registered before the command
            // goes out) shows where the arm stood, even when the thread that
            // sent the command was held up until the arm had begun to move. The
            // first report after it still serves an arm that was finishing the
            // movement before (within the tolerance) when the command went out.
            arrived = arrived_from(r.start_x, r.start_y, r.start_z);
            if (r.start_before) {
                const std::array<double, 3>& b = *r.start_before;
                arrived = arrived || arrived_from(b[0], b[1], b[2]);
            }
        }
        if (arrived)
            mark(r);
    }
}

void ArmState::report_sliding_table(int item, int value) {
    note_sliding_table_reply(item, value);
    if (value != 1)
        return;
    if (item != sliding_table_item::zero_state && item != sliding_table_item::in_position)
        return;
    const WaitKind kind = item == sliding_table_item::zero_state
                              ? WaitKind::sliding_table_zero
                              : WaitKind::sliding_table_in_position;
    QMutexLocker lock(&mutex);
    for (WaitRecord& r : waits)
        if (r.kind == kind && !r.arrived)
            mark(r);
}

void ArmState::note_sliding_table_reply(int item, int value) {
    QMutexLocker lock(&mutex);
    if (item == sliding_table_item::zero_state) {
        if (value == 1)
            table_view = {0.0, true};
        else if (table_view.target == 0.0)
            table_view.arrived = false;
    } else if (item == sliding_table_item::in_position) {
        table_view.arrived = value == 1;
    }
}

void ArmState::note_sliding_table_target(double position) {
    QMutexLocker lock(&mutex);
    table_view = {position, false};
}

SlidingTableView ArmState::sliding_table_view() const {
    QMutexLocker lock(&mutex);
    return table_view;
}

void ArmState::report_calibration(int result) {
    QMutexLocker lock(&mutex);
    for (WaitRecord& r : waits)
        if (r.kind == WaitKind::calibration && !r.arrived)
            mark(r, result);
}

void ArmState::report_devices(std::vector<int> ids) {
    QMutexLocker lock(&mutex);
    id_list_ids = std::move(ids);
    for (WaitRecord& r : waits)
        if (r.kind == WaitKind::devices_reply && !r.arrived)
            mark(r);
}

ArmState& arm_state() {
    static ArmState state;
    return state;
}
