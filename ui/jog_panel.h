#pragma once

#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QPushButton;

// The box the arm can reach, in its own frame; a jog never leaves it.
struct ArmReach {
    double min_x = -300, max_x = 300;
    double min_y = -500, max_y = 0;
    double min_z = 0, max_z = 300;
};

// The target of one jog: `from` moved by `step` along `axis` (0 x, 1 y, 2 z),
// or nothing when that lies outside the reach.
std::optional<std::array<double, 3>> jog_target(const std::array<double, 3>& from, int axis,
                                                double step, const ArmReach& reach = {});

// The teach pendant's controls below the picture: a step of 0.1, 1 or 10
// units and a plus and a minus button for each axis. The window handles a
// press (jog_pressed) with the movement commands of the link.
class JogPanel : public QWidget {
    Q_OBJECT
public:
    explicit JogPanel(QWidget* parent = nullptr);

    // The chosen step in units.
    double step() const;
    // The button that moves along `axis` (0 x, 1 y, 2 z) in the direction of `sign`.
    QPushButton* button(int axis, int sign) const;
    QComboBox* step_box() const { return steps; }

signals:
    // A jog button pressed: move along `axis` by the step times `sign` (+1 or -1).
    void jog_pressed(int axis, int sign);

private:
    QComboBox* steps = nullptr;
    std::array<QPushButton*, 6> buttons{}; // x+, x-, y+, y-, z+, z-
};
