#pragma once

#include "planning/dip_plan.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class GlyphTexts;
struct TaughtValues;

// The texts of the setting fields a line starts with.
struct StartFields {
    QString spacing;
    QString down_height;
    QString ink_stone; // the field's text, taken when the operator typed it
};

// Whether a line may start, and what the start takes over once it does.
struct StartVerdict {
    bool may_start = false;
    // A typed ink-stone position that holds: taught as the button teaches one.
    std::optional<QStringList> ink_stone;
    // A down height far below the one taught that the operator confirmed.
    std::optional<double> down_height_confirmed;
};

// Before a line of `glyphs` starts, nothing moved yet: the refusals and the
// operator's confirmations of the line's settings; `plan` gives the line's dips.
StartVerdict check_line_start(const std::vector<int>& glyphs, GlyphTexts& texts,
                              const StartFields& fields, const TaughtValues& taught,
                              const std::function<DipPlan()>& plan);
