#include "ui/jog_panel.h"

#include "ui/form_looks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const char* const axis_names[] = {"X", "Y", "Z"};

} // namespace

std::optional<std::array<double, 3>> jog_target(const std::array<double, 3>& from, int axis,
                                                double step, const ArmReach& reach) {
    std::array<double, 3> to = from;
    to[static_cast<size_t>(axis)] += step;
    const auto inside = [](double v, double low, double high) { return v >= low && v <= high; };
    if (!inside(to[0], reach.min_x, reach.max_x) || !inside(to[1], reach.min_y, reach.max_y) ||
        !inside(to[2], reach.min_z, reach.max_z))
        return std::nullopt;
    return to;
}

JogPanel::JogPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jog_panel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("点动"), this);
    title->setFont(QFont(QStringLiteral("黑体"), 11));
    title->setStyleSheet(QStringLiteral("color: rgb(253, 255, 98);"));
    layout->addWidget(title);
    steps = new QComboBox(this);
    steps->setObjectName(QStringLiteral("jog_step"));
    steps->addItems({QStringLiteral("0.1"), QStringLiteral("1"), QStringLiteral("10")});
    steps->setCurrentIndex(1);
    steps->setToolTip(QStringLiteral("每次点动的距离"));
    layout->addWidget(steps);
    for (int axis = 0; axis < 3; ++axis) {
        for (const int sign : {+1, -1}) {
            auto* button = new QPushButton(
                QStringLiteral("%1%2").arg(QLatin1String(axis_names[axis]),
                                           sign > 0 ? QStringLiteral("+") : QStringLiteral("-")),
                this);
            button->setObjectName(
                QStringLiteral("jog_%1_%2")
                    .arg(QString::fromLatin1(axis_names[axis]).toLower(),
                         sign > 0 ? QStringLiteral("plus") : QStringLiteral("minus")));
            button->setFont(QFont(QStringLiteral("黑体"), 11));
            button->setStyleSheet(QLatin1String(command_look));
            button->setToolTip(
                QStringLiteral("沿%1轴%2移动所选距离")
                    .arg(QLatin1String(axis_names[axis]),
                         sign > 0 ? QStringLiteral("正向") : QStringLiteral("反向")));
            connect(button, &QPushButton::clicked, this,
                    [this, axis, sign] { emit jog_pressed(axis, sign); });
            layout->addWidget(button);
            buttons[static_cast<size_t>(axis * 2 + (sign > 0 ? 0 : 1))] = button;
        }
    }
}

double JogPanel::step() const {
    return steps->currentText().toDouble();
}

QPushButton* JogPanel::button(int axis, int sign) const {
    return buttons[static_cast<size_t>(axis * 2 + (sign > 0 ? 0 : 1))];
}
