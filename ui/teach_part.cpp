// The teach and setting controls: the down height and the ink-stone position
// taught from the arm's latest report (a down height far below the last one
// only once the operator confirms it), the pen-lift height sent to the arm, the
// copies of the fields that the writing job reads; and the jog controls, which
// move the arm by a chosen step along one axis so the down height and the ink
// stone can be taught from the window, with the arm's reported position and the
// sliding table beside them. A jog is refused without a link, during a task or
// a calibration, and beyond the arm's reach.
#include "ui/teach_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/stroke_parser.h"
#include "job/job_state.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/motion_waits.h"
#include "planning/depth_checks.h"
#include "ui/depth_messages.h"
#include "ui/job_settings.h"
#include "ui/jog_panel.h"
#include "ui/jog_readout.h"
#include "ui/press_refusal.h"
#include "ui/window_activity.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int pen_lift_min = 0, pen_lift_max = 30;

// The pen-lift field read as a whole decimal number: blanks around it and a
// leading sign are allowed. Digits too many for any range read as out of range.
struct WholeNumber {
    bool whole = false;
    long long value = 0;
};

WholeNumber read_whole_number(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return {};
    bool fits = false;
    const long long value = trimmed.toLongLong(&fits);
    if (!fits)
        return {true, trimmed.startsWith(QLatin1Char('-')) ? -1LL : pen_lift_max + 1LL};
    return {true, value};
}

// Within the arrival tolerance of a point movement on every axis.
bool near(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 2)
            return false;
    return true;
}

} // namespace

TeachPart::TeachPart(const Widgets& widgets, std::shared_ptr<JobSettings> settings,
                     const JobState& job, const WindowActivity& activity,
                     const std::atomic<bool>& link_lost, QObject* parent)
    : QObject(parent), ui(widgets), settings_copy(std::move(settings)), job(job),
      activity(activity), link_lost(link_lost) {
    connect(ui.down_height_button, &QPushButton::clicked, this, &TeachPart::set_down_height);
    connect(ui.pen_lift_button, &QPushButton::clicked, this, &TeachPart::set_pen_height);
    connect(ui.ink_stone_button, &QPushButton::clicked, this, &TeachPart::set_lnkstone_position);
    jog_panel = new JogPanel(ui.jog_area);
    jog_panel->setGeometry(230, 568, 461, 31);
    connect(jog_panel, &JogPanel::jog_pressed, this, &TeachPart::jog_arm);
    const std::shared_ptr<const JobSettings> copy = settings_copy;
    jog_readout = new JogReadout([copy] { return field_number(copy->down_height()); }, ui.jog_area);
    jog_readout->setGeometry(230, 603, 461, 22);
}

void TeachPart::set_down_height() {
    run_guarded([&] {
        const QString reported = arm_state().reported_z();
        const std::optional<double> wanted = field_number(reported);
        if (wanted && down_height_drop_needs_question(values.down_height, *wanted)) {
            if (!ask_question(down_height_drop_question(*wanted, values.down_height,
                                                        QStringLiteral("确定设置吗?"))))
                return;
            // Taken, but the start asks again before it writes there.
            ui.down_height_field->setText(reported);
            return;
        }
        ui.down_height_field->setText(reported);
        if (wanted)
            values.down_height = *wanted;
    });
}

void TeachPart::set_pen_height() {
    run_guarded([&] {
        if (refuse_press(RefusableControl::pen_lift, controls_state(activity, job)))
            return;
        const WholeNumber height = read_whole_number(ui.pen_lift_field->text());
        if (!height.whole) {
            show_hint(QStringLiteral("参数为整数"));
            return;
        }
        if (height.value < pen_lift_min || height.value > pen_lift_max) {
            show_hint(QStringLiteral("抬笔高度为0-30"));
            return;
        }
        // Not sent: logged by the sender; a failed write is a lost link, told as such.
        static_cast<void>(send_pen_lift_height(static_cast<int>(height.value)));
    });
}

void TeachPart::set_lnkstone_position() {
    run_guarded([&] {
        ArmState& state = arm_state();
        // One snapshot: x, y and z of one and the same status report.
        const QStringList position = state.reported_position();
        state.set_lnkstone_position2(position);
        show_ink_stone(position);
    });
}

void TeachPart::show_ink_stone(const QStringList& xyz) {
    ui.ink_stone_field->setText(xyz.join(QLatin1Char(' ')));
    ui.ink_stone_field->setCursorPosition(0);
    values.ink_stone_typed = false;
}

void TeachPart::keep_job_settings_current() {
    values.down_height = field_number(ui.down_height_field->text()).value_or(down_height2_value);
    settings_copy->set_down_height(ui.down_height_field->text());
    settings_copy->set_spacing(ui.spacing_field->text());
    const std::shared_ptr<JobSettings> copy = settings_copy;
    connect(ui.down_height_field, &QLineEdit::textChanged, this,
            [copy](const QString& text) { copy->set_down_height(text); });
    connect(ui.spacing_field, &QLineEdit::textChanged, this,
            [copy](const QString& text) { copy->set_spacing(text); });
    // Only the operator's own typing: the next start takes it over.
    connect(ui.ink_stone_field, &QLineEdit::textEdited, this,
            [this] { values.ink_stone_typed = true; });
}

void TeachPart::jog_arm(int axis, int sign) {
    run_guarded([&] {
        if (refuse_press(RefusableControl::jog, controls_state(activity, job)))
            return;
        ArmState& state = arm_state();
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
        stops.link_lost = &link_lost;
        // On this thread the wait serves messages but no operator input, so
        // presses meanwhile follow one by one.
        linear_movement((*target)[0], (*target)[1], (*target)[2], stops);
    });
}

void TeachPart::take_down_height(double height) {
    values.down_height = height;
}
