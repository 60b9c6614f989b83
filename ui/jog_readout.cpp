#include "ui/jog_readout.h"

#include "link/number_field.h"

namespace {

QString two_decimals(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

QString arm_readout_text(const std::optional<std::array<double, 3>>& position,
                         const SlidingTableView& table, std::optional<double> down_height) {
    QString text;
    if (!position) {
        text = QStringLiteral("位置：未收到机械臂报告");
    } else {
        const auto [x, y, z] = *position;
        text = QStringLiteral("x %1  y %2  z %3")
                   .arg(two_decimals(x), two_decimals(y), two_decimals(z));
        if (down_height && z < *down_height)
            text += QStringLiteral("（下降高度以下%1）").arg(two_decimals(*down_height - z));
    }
    text += QStringLiteral("    滑动台 ");
    if (!table.target)
        text += QStringLiteral("未知");
    else if (table.arrived)
        text += QStringLiteral("%1 到位").arg(shortest_decimal(*table.target));
    else
        text += QStringLiteral("前往%1").arg(shortest_decimal(*table.target));
    return text;
}

JogReadout::JogReadout(std::function<std::optional<double>()> down_height, QWidget* parent)
    : QLabel(parent), down_height(std::move(down_height)) {
    setObjectName(QStringLiteral("jog_readout"));
    setFont(QFont(QStringLiteral("黑体"), 10));
    setStyleSheet(QStringLiteral("color: rgb(253, 255, 98);"));
    setToolTip(QStringLiteral("机械臂报告的位置与滑动台的位置"));
    connect(&timer, &QTimer::timeout, this, &JogReadout::refresh);
    timer.start(refresh_ms);
    refresh();
}

void JogReadout::refresh() {
    const ArmState& state = arm_state();
    const QString now =
        arm_readout_text(state.last_position(), state.sliding_table_view(), down_height());
    if (now != text())
        setText(now);
}
