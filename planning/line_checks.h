#pragma once

// What is checked before a line starts, from the line's own characters and
// the setting fields, so that nothing moves for a line that cannot be written
// whole: refusals the operator must mend, and warnings the operator confirms.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The paper's writing area in the arm's frame (x across, y away from the base).
constexpr double paper_min_x = -60, paper_max_x = 60;
constexpr double paper_min_y = -425, paper_max_y = -305;

// The glyph ids of the line that the next start writes: the first
// `upper_length` (the upper line), or the rest.
std::vector<int> next_line_of(const std::vector<int>& chosen, bool upper_line, int upper_length);

// Sliding-table position of each of `characters` characters: spacing times the index.
std::vector<double> table_positions(int characters, double spacing);

// Three numbers separated by blanks (x y z), or nothing.
std::optional<std::array<double, 3>> position_of(const QString& text);

// The operator's message refusing a line of `characters` characters, or nothing:
// a spacing that is no number, a position outside the table's range, a down
// height that is no number.
std::optional<QString> line_refusal(int characters, const QString& spacing_text,
                                    const QString& down_height_text);

// Questions to confirm before the line starts, each naming its value: a down
// height not below the arm's zero height (the brush would write in the air),
// an ink stone over the paper's writing area.
QStringList line_warnings(const QString& down_height_text, const std::array<double, 3>& ink_stone);
