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

// The target of a watched point movement: type (3 absolute, 4 relative) and x, y, z.
struct PointTarget {
    int type = 0;
    QString x, y, z;
};

// The one process-wide record of what the arm has reported and what the
// threads of the controller are doing. Flags and integers are atomic; lists
// and texts are replaced whole under `mutex` through the accessors.
class ArmState {
public:
    ArmState();

    // Gives every field its initial value again (program start, tests).
    void reset();

    // The port opened by the last connect; stays set, possibly closed, afterwards.
    std::shared_ptr<SerialPort> sers() const;
    void set_sers(std::shared_ptr<SerialPort> port);

    std::atomic<bool> ping_flag{false};
    std::atomic<bool> task_flag{false};
    std::atomic<bool> upper_couplet_flag{false};
    std::atomic<bool> lower_couplet_flag{false};
    std::atomic<bool> next_flag{false};
    std::atomic<bool> movezero_flag{false};
    std::atomic<bool> zero_position_flag{false};
    std::atomic<bool> sliding_table_flag{false};
    std::atomic<bool> sliding_zero_state{false};
    std::atomic<bool> check_position{false};
    std::atomic<int> reuse_num{0};
    std::atomic<int> vcode{no_vcode}; // no_vcode until the arm reports its firmware code
    std::atomic<int> calibration_state{0};
    std::atomic<int> calibration_ctr{0};
    std::atomic<bool> firmware_update_flag{false};
    std::atomic<bool> yuejie_flag{false};
    std::atomic<bool> point_satrt_flag{false};
    std::atomic<bool> point_end_flag{false};
    std::atomic<int> compare{0};
    std::atomic<int> movetypes{0};

    static constexpr int no_vcode = -1;
    static constexpr std::array<double, 3> zero_position{0, -247, 144};
    static inline const QString down_height2 = QStringLiteral("85.30");

    // Written and read by the receiver only.
    double start_point_x = 0, start_point_y = 0, start_point_z = 0;

    std::vector<int> chose_couplet() const;
    void set_chose_couplet(std::vector<int> ids);
    std::vector<int> id_list() const;
    void set_id_list(std::vector<int> ids);
    std::optional<PointTarget> point_move() const;
    void set_point_move(std::optional<PointTarget> target);
    QStringList lnkstone_position() const;
    void set_lnkstone_position(QStringList xyz);
    QStringList lnkstone_position2() const;
    void set_lnkstone_position2(QStringList xyz);
    QString down_height() const;
    void set_down_height(QString z);

private:
    mutable QMutex mutex;
    std::shared_ptr<SerialPort> port;
    std::vector<int> chose_couplet_ids;
    std::vector<int> id_list_ids;
    std::optional<PointTarget> point_move_target;
    QStringList lnkstone_position_xyz;
    QStringList lnkstone_position2_xyz;
    QString down_height_text;
};

// The controller's machine state.
ArmState& arm_state();
