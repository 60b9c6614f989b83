// The checks before a line starts: every sliding-table position of the line
// within the table's range, the spacing and the down height numbers, a typed
// ink-stone position of three numbers, and the operator's confirmation of a
// down height that would write in the air or an ink stone over the paper.
#include "ui/main_window.h"

#include "base/operator_messages.h"
#include "link/arm_state.h"
#include "link/number_field.h"
#include "writing/line_checks.h"

#include <QLineEdit>

#include <cmath>

namespace {

// The largest magnitude that a number field carries (a 16-bit integer part).
constexpr double number_field_limit = 65535;

} // namespace

bool MainWindow::line_may_start() {
    ArmState& state = arm_state();
    const std::vector<int> line = next_line_of(
        state.chose_couplet(), job_progress.line() == JobLine::upper, chosen_upper_length);
    if (const std::optional<QString> refusal =
            line_refusal(static_cast<int>(line.size()), lineEdit_2->text(), lineEdit->text())) {
        show_hint(*refusal);
        return false;
    }
    const QString ink_text =
        ink_stone_typed ? lineEdit_4->text() : state.lnkstone_position2().join(QLatin1Char(' '));
    std::optional<std::array<double, 3>> ink = position_of(ink_text);
    if (ink) {
        for (const double value : *ink)
            if (std::abs(value) > number_field_limit)
                ink.reset();
    }
    if (!ink) {
        show_hint(QStringLiteral("砚台位置须为三个数：x y z"));
        return false;
    }
    for (const QString& warning : line_warnings(lineEdit->text(), *ink)) {
        if (!ask_question(warning))
            return false;
    }
    if (ink_stone_typed) {
        // A typed position that holds is taught as the button teaches one.
        const QStringList xyz{shortest_decimal((*ink)[0]), shortest_decimal((*ink)[1]),
                              shortest_decimal((*ink)[2])};
        state.set_lnkstone_position2(xyz);
        show_ink_stone(xyz);
    }
    return true;
}
