#include "link/arm_state.h"

#include <QMutexLocker>

namespace {
const QStringList default_ink_stone{QStringLiteral("-7.39"), QStringLiteral("-237.91"),
                                    QStringLiteral("91.22")};
}

ArmState::ArmState() {
    reset();
}

void ArmState::reset() {
    for (std::atomic<bool>* flag :
         {&ping_flag, &task_flag, &upper_couplet_flag, &lower_couplet_flag, &next_flag,
          &movezero_flag, &zero_position_flag, &sliding_table_flag, &sliding_zero_state,
          &check_position, &firmware_update_flag, &yuejie_flag, &point_satrt_flag, &point_end_flag})
        *flag = false;
    for (std::atomic<int>* value :
         {&reuse_num, &calibration_state, &calibration_ctr, &compare, &movetypes})
        *value = 0;
    vcode = no_vcode;
    start_point_x = start_point_y = start_point_z = 0;
    QMutexLocker lock(&mutex);
    port.reset();
    chose_couplet_ids.clear();
    id_list_ids.clear();
    point_move_target.reset();
    lnkstone_position_xyz = default_ink_stone;
    lnkstone_position2_xyz = default_ink_stone;
    down_height_text = down_height2;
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
ROZO_GUARDED_FIELD(std::optional<PointTarget>, point_move, set_point_move, point_move_target)
ROZO_GUARDED_FIELD(QStringList, lnkstone_position, set_lnkstone_position, lnkstone_position_xyz)
ROZO_GUARDED_FIELD(QStringList, lnkstone_position2, set_lnkstone_position2, lnkstone_position2_xyz)
ROZO_GUARDED_FIELD(QString, down_height, set_down_height, down_height_text)

#undef ROZO_GUARDED_FIELD

ArmState& arm_state() {
    static ArmState state;
    return state;
}
