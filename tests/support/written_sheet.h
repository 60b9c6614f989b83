#pragma once

// Stroke text written through armsim's own motion and brush onto its ink sheet, with no
// controller and no pseudo-terminal: the ink a brush leaves for given stroke texts, fast
// enough for tables of brushes. The one stroke-to-sheet loop of the tests and benchmarks.

#include "ink_sheet.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace written_sheet {

// Writes the characters one after another as the job does, character i at table position
// spacing * i, the brush dipped before each, each stroke a path; the down height is the reference
// height. Throws std::runtime_error when a stroke does not parse.
armsim::InkSheet write(const QStringList& characters, const armsim::Brush& brush,
                       double spacing = 150);

// The same with armsim's ink figures, and a dip also before each stroke (character and
// stroke from 0) that `dip_before` names.
armsim::InkSheet write(const QStringList& characters, const armsim::Brush& brush,
                       const armsim::InkFigures& ink,
                       const std::function<bool(int character, int stroke)>& dip_before);

} // namespace written_sheet
