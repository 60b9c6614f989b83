// The teach and setting controls of the main window: the down height and the
// ink-stone position taught from the arm's latest report (a down height far
// below the last one only once the operator confirms it), the pen-lift height
// sent to the arm, and the copies of the fields that the writing job reads.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "glyphs/stroke_parser.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "planning/depth_checks.h"
#include "ui/depth_messages.h"

#include <QLineEdit>
#include <QRegularExpression>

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

} // namespace

void MainWindow::set_down_height() {
    run_guarded([&] {
        const QString reported = arm_state().reported_z();
        const std::optional<double> wanted = field_number(reported);
        if (wanted && down_height_drop_needs_question(taught_down_height, *wanted)) {
            if (!ask_question(down_height_drop_question(*wanted, taught_down_height,
                                                        QStringLiteral("确定设置吗?"))))
                return;
            // Taken, but the start asks again before it writes there.
            ui.lineEdit->setText(reported);
            return;
        }
        ui.lineEdit->setText(reported);
        if (wanted)
            taught_down_height = *wanted;
    });
}

void MainWindow::set_pen_height() {
    run_guarded([&] {
        if (!arm_state().ping_flag) {
            show_hint(QStringLiteral("请连接机械臂"));
            return;
        }
        const WholeNumber height = read_whole_number(ui.lineEdit_3->text());
        if (!height.whole) {
            show_hint(QStringLiteral("参数为整数"));
            return;
        }
        if (height.value < pen_lift_min || height.value > pen_lift_max) {
            show_hint(QStringLiteral("抬笔高度为0-30"));
            return;
        }
        send_pen_lift_height(static_cast<int>(height.value));
    });
}

void MainWindow::set_lnkstone_position() {
    run_guarded([&] {
        ArmState& state = arm_state();
        // One snapshot: x, y and z of one and the same status report.
        const QStringList position = state.reported_position();
        state.set_lnkstone_position2(position);
        show_ink_stone(position);
    });
}

void MainWindow::show_ink_stone(const QStringList& xyz) {
    ui.lineEdit_4->setText(xyz.join(QLatin1Char(' ')));
    ui.lineEdit_4->setCursorPosition(0);
    ink_stone_typed = false;
}

void MainWindow::keep_job_settings_current() {
    taught_down_height = field_number(ui.lineEdit->text()).value_or(down_height2_value);
    settings_copy->set_down_height(ui.lineEdit->text());
    settings_copy->set_spacing(ui.lineEdit_2->text());
    const std::shared_ptr<JobSettings> copy = settings_copy;
    connect(ui.lineEdit, &QLineEdit::textChanged, this,
            [copy](const QString& text) { copy->set_down_height(text); });
    connect(ui.lineEdit_2, &QLineEdit::textChanged, this,
            [copy](const QString& text) { copy->set_spacing(text); });
    // Only the operator's own typing: the next start takes it over.
    connect(ui.lineEdit_4, &QLineEdit::textEdited, this, [this] { ink_stone_typed = true; });
}
