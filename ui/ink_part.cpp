// The brush's ink: its figures from settings.ini, the dip plan of the line to
// write, and the question before the start when a stroke is longer than a full
// load of ink writes.
#include "ui/ink_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/glyph_texts.h"
#include "ui/line_characters.h"

#include <QTimer>

namespace {

std::optional<InkFigures> load_ink_figures(QObject* context) {
    const Settings settings = load_settings();
    const Parsed<std::optional<InkFigures>> figures = ink_figures_from_setting(InkSetting{
        settings.ink_capacity, settings.ink_use, settings.ink_density, settings.ink_dry_below});
    if (figures)
        return *figures;
    const QString problem = figures.error();
    log_info(QStringLiteral("[brush] ink figures in settings.ini refused; a dip before every "
                            "character: %1")
                 .arg(problem));
    QTimer::singleShot(0, context, [problem] {
        show_hint(QStringLiteral("settings.ini 中 [brush] 的墨量设置不可用：%1。改为每字蘸墨一次。")
                      .arg(problem));
    });
    return std::nullopt;
}

} // namespace

InkPart::InkPart(QObject* parent) : QObject(parent), ink_figures(load_ink_figures(this)) {}

void InkPart::restore(const InkSetting& setting) {
    if (const Parsed<std::optional<InkFigures>> figures = ink_figures_from_setting(setting))
        ink_figures = *figures;
}

void InkPart::accept_ink_figures(const InkFigures& figures) {
    ink_figures = figures;
    const InkSetting kept = ink_setting_of(figures);
    log_info(
        QStringLiteral("ink figures accepted, used from the next start on: inkCapacity=%1 "
                       "inkUse=%2 inkDensity=%3 inkDryBelow=%4")
            .arg(kept.capacity, kept.use, kept.density.join(QStringLiteral(", ")), kept.dry_below));
    emit figures_accepted(kept);
}

DipPlan dip_plan_of(const std::vector<int>& glyphs, GlyphTexts& glyph_texts,
                    const QString& down_height, const std::optional<InkFigures>& ink_figures) {
    const LineInk line =
        line_ink(line_stroke_texts(glyphs, glyph_texts), down_height, 0, glyph_texts.brush());
    DipPlan plan = plan_dips(line, ink_figures);
    // 画笔测试's long stroke shows how a whole load fades: a fresh dip before it, with
    // or without figures.
    if (glyphs == std::vector<int>{brush_test_glyph})
        plan.dip_before(0, brush_test_long_stroke_index());
    return plan;
}

bool long_strokes_accepted(const std::vector<int>& glyphs, const QStringList& characters,
                           const std::function<DipPlan()>& plan) {
    // 画笔测试's long stroke is meant to outrun the load.
    if (glyphs == std::vector<int>{brush_test_glyph})
        return true;
    const std::vector<StrokeRef> long_strokes = plan().too_long();
    if (long_strokes.empty())
        return true;
    QStringList named;
    for (const StrokeRef& s : long_strokes) {
        const QString character = characters.value(s.character);
        named << (character.isEmpty()
                      ? QStringLiteral("第%1字第%2笔").arg(s.character + 1).arg(s.stroke + 1)
                      : QStringLiteral("第%1字“%2”第%3笔")
                            .arg(s.character + 1)
                            .arg(character)
                            .arg(s.stroke + 1));
    }
    return ask_question(QStringLiteral("%1比蘸一次墨能写的还长，写到后段墨色会变淡。仍要开始？")
                            .arg(named.join(QStringLiteral("、"))));
}
