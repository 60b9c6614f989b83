#pragma once

// What the operator has taught and set, kept beside the programs in
// "kept_values.ini" so that a restart loses none of it: the down height, the
// ink stone, the pen-lift height, the spacing, an accepted brush curve and the
// ink figures accepted with it.
// settings.ini is the installation's and is never written by the program.

#include <QString>
#include <QStringList>

#include "planning/ink_figures.h"

#include <optional>

struct KeptValues {
    std::optional<QString> down_height;   // the field's text, a number
    std::optional<QString> spacing;       // a number
    std::optional<QString> pen_lift;      // a whole number 0-30
    std::optional<QStringList> ink_stone; // three numbers, x y z
    QStringList brush_points;             // "depth width" entries; empty: none accepted
    std::optional<InkSetting> ink;        // the four ink keys; none: settings.ini's
};

extern const QString kept_values_file;

// The kept values; one that does not read as it should is left out, and
// *problems says which (for the log).
KeptValues load_kept_values(QString* problems);

// Writes the values by replacement. Why it failed, or empty.
QString save_kept_values(const KeptValues& values);
