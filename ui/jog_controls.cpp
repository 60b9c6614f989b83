// The jog controls of the main window: the arm moved by a chosen step along
// one axis, so the down height and the ink stone can be taught from the
// window, with the arm's reported position and the sliding table beside them. Refused without a
// link, during a task or a calibration, and beyond the arm's reach.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/stroke_parser.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/motion_waits.h"
#include "ui/jog_panel.h"
#include "ui/jog_readout.h"

#include <cmath>

namespace {

// Within the arrival tolerance of a point movement on every axis.
bool near(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 2)
            return false;
    return true;
}

} // namespace

void MainWindow::wire_jog_controls() {
    jog_panel = new JogPanel(ui.centralwidget);
    jog_panel->setGeometry(230, 568, 461, 31);
    connect(jog_panel, &JogPanel::jog_pressed, this, &MainWindow::jog_arm);
    const std::shared_ptr<const JobSettings> copy = settings_copy;
    jog_readout =
        new JogReadout([copy] { return field_number(copy->down_height()); }, ui.centralwidget);
    jog_readout->setGeometry(230, 603, 461, 22);
}

void MainWindow::jog_arm(int axis, int sign) {
    run_guarded([&] {
        ArmState& state = arm_state();
        if (!state.ping_flag) {
            show_hint(QStringLiteral("请先连接机械臂"));
            return;
        }
        if (job_progress.task_in_progress() || job_control_busy) {
            show_hint(QStringLiteral("正在执行任务中"));
            return;
        }
        if (calibration_running()) {
            show_hint(QStringLiteral("正在校准中"));
            return;
        }
        const std::optional<std::array<double, 3>> reported = state.last_position();
        if (!reported) {
            show_hint(QStringLiteral("尚未收到机械臂位置"));
            return;
        }
        // Presses that follow each other before the arm has got there go on
        // from the last jog's target, so none is lost; after another motion,
        // from where the arm reports itself.
        const std::array<double, 3> from =
            last_jog_target && near(*reported, *last_jog_target) ? *last_jog_target : *reported;
        const std::optional<std::array<double, 3>> target =
            jog_target(from, axis, sign * jog_panel->step());
        if (!target) {
            show_hint(QStringLiteral("超出机械臂范围"));
            return;
        }
        last_jog_target = target;
        WaitStops stops;
        stops.link_lost = &datareceivethread->stop_request();
        // On this thread the wait serves messages but no operator input, so
        // presses meanwhile follow one by one.
        linear_movement((*target)[0], (*target)[1], (*target)[2], stops);
    });
}
