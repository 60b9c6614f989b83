#pragma once

// The command look that the form's command buttons and the jog buttons share,
// with its greyed variant for a button whose press would be refused now (the
// dynamic property of ui/refusal_look.h): the same gradient in greys.

inline constexpr const char command_look[] =
    "QPushButton { background-color: qlineargradient(spread:reflect, x1:0.137, y1:0.710182, "
    "x2:0.772727, y2:0.476, stop:0 rgba(0, 143, 196, 255), stop:1 rgba(255, 255, 255, 255)); }"
    "QPushButton[refused=\"true\"] { background-color: qlineargradient(spread:reflect, "
    "x1:0.137, y1:0.710182, x2:0.772727, y2:0.476, stop:0 rgba(150, 156, 160, 255), stop:1 "
    "rgba(232, 232, 232, 255)); color: rgb(105, 105, 105); }";
