#pragma once

// Beside the jog controls: where the arm reports itself (x y z, and how far
// below the down height the brush stands) and where the sliding table was
// sent and whether it has said it is there, kept current while the window runs.

#include "link/arm_state.h"

#include <QLabel>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

// The read-out's text for a reported position (none before the first report),
// the sliding table and the down height (none when the field holds no number).
QString arm_readout_text(const std::optional<std::array<double, 3>>& position,
                         const SlidingTableView& table, std::optional<double> down_height);

class JogReadout : public QLabel {
    Q_OBJECT
public:
    // How often the read-out takes the arm's latest report.
    static constexpr int refresh_ms = 100;

    // `down_height` gives the down height the depth is shown against.
    JogReadout(std::function<std::optional<double>()> down_height, QWidget* parent = nullptr);

    // Takes the latest report now.
    void refresh();

private:
    std::function<std::optional<double>()> down_height;
    QTimer timer;
};
