// The checks before a line starts: every sliding-table position of the line
// within the table's range, the spacing and the down height numbers, a typed
// ink-stone position of three numbers, every point of the line within the
// depth bound, and the operator's confirmation of a down height that would
// write in the air or lies far below the one taught, or an ink stone over the paper.
#include "ui/start_checks.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "link/arm_state.h"
#include "link/number_field.h"
#include "planning/depth_checks.h"
#include "planning/line_checks.h"
#include "ui/depth_messages.h"
#include "ui/ink_part.h"
#include "ui/line_characters.h"
#include "ui/teach_part.h"

#include <cmath>

namespace {

// The largest magnitude that a number field carries (a 16-bit integer part).
constexpr double number_field_limit = 65535;

// No point of the line, and no point of the brush curve, passes the depth
// bound; else the operator is told which and how deep.
bool line_depths_pass(const std::vector<int>& line, GlyphTexts& glyph_texts,
                      const QString& down_height) {
    const std::vector<QString> texts = line_stroke_texts(line, glyph_texts);
    const int margin = load_settings().depth_margin;
    const std::optional<DepthExcess> excess =
        depth_excess(texts, glyph_texts.brush(), down_height, margin);
    if (!excess)
        return true;
    const QString character = excess->character >= 0
                                  ? glyph_character(line[static_cast<size_t>(excess->character)])
                                  : QString();
    log_info(QStringLiteral("the line is not started: a depth of %1 below the down height passes "
                            "the bound %2")
                 .arg(excess->depth)
                 .arg(excess->bound));
    show_hint(depth_refusal(*excess, character, margin));
    return false;
}

} // namespace

StartVerdict check_line_start(const std::vector<int>& line, GlyphTexts& glyph_texts,
                              const StartFields& fields, const TaughtValues& taught,
                              const std::function<DipPlan()>& plan) {
    StartVerdict verdict;
    ArmState& state = arm_state();
    // A set's characters stand where its layout put them, checked as it was chosen.
    const bool placed = !line.empty() && glyph_texts.placed(line.front());
    if (const std::optional<QString> refusal = line_refusal(
            placed ? 1 : static_cast<int>(line.size()), fields.spacing, fields.down_height)) {
        show_hint(*refusal);
        return verdict;
    }
    const QString ink_text = taught.ink_stone_typed
                                 ? fields.ink_stone
                                 : state.lnkstone_position2().join(QLatin1Char(' '));
    std::optional<std::array<double, 3>> ink = position_of(ink_text);
    if (ink) {
        for (const double value : *ink)
            if (std::abs(value) > number_field_limit)
                ink.reset();
    }
    if (!ink) {
        show_hint(QStringLiteral("砚台位置须为三个数：x y z"));
        return verdict;
    }
    if (!line_depths_pass(line, glyph_texts, fields.down_height))
        return verdict;
    for (const QString& warning : line_warnings(fields.down_height, *ink)) {
        if (!ask_question(warning))
            return verdict;
    }
    const std::optional<double> down = field_number(fields.down_height);
    const bool deep_down = down && down_height_drop_needs_question(taught.down_height, *down);
    if (deep_down && !ask_question(down_height_drop_question(*down, taught.down_height,
                                                             QStringLiteral("确定开始吗?"))))
        return verdict;
    if (!long_strokes_accepted(line, line_characters(line, glyph_texts), plan))
        return verdict;
    if (taught.ink_stone_typed)
        verdict.ink_stone = QStringList{shortest_decimal((*ink)[0]), shortest_decimal((*ink)[1]),
                                        shortest_decimal((*ink)[2])};
    // Confirmed for this start: later starts take it as taught.
    if (deep_down)
        verdict.down_height_confirmed = *down;
    verdict.may_start = true;
    return verdict;
}
