// What the operator taught and set, kept across restarts: restored once at
// start, written whenever it changes.
#include "ui/kept_values_part.h"

#include "base/guarded.h"
#include "base/logging.h"
#include "glyphs/brush_curve.h"
#include "glyphs/glyph_texts.h"
#include "images/brush_fit.h"
#include "link/arm_state.h"
#include "ui/kept_values.h"

#include <QLineEdit>

namespace {

// Changes are written once typing has paused this long, and at the window's end.
constexpr int keep_delay_ms = 500;

} // namespace

KeptValuesPart::KeptValuesPart(const Widgets& widgets, std::shared_ptr<GlyphTexts> texts,
                               QObject* parent)
    : QObject(parent), ui(widgets), glyph_texts(std::move(texts)) {}

void KeptValuesPart::restore() {
    QString problems;
    const KeptValues kept = load_kept_values(&problems);
    if (!problems.isEmpty())
        log_info(QStringLiteral("%1: some values not taken: %2").arg(kept_values_file, problems));
    if (kept.down_height)
        ui.down_height_field->setText(*kept.down_height);
    if (kept.spacing)
        ui.spacing_field->setText(*kept.spacing);
    if (kept.pen_lift)
        ui.pen_lift_field->setText(*kept.pen_lift);
    // An accepted curve stands before settings.ini's. Both were checked as
    // they were read (load_kept_values names a refusal), so none is refused here.
    if (!kept.brush_points.isEmpty()) {
        if (const Parsed<BrushCurve> curve = BrushCurve::from_setting(kept.brush_points)) {
            glyph_texts->set_brush(*curve);
            kept_brush_points = kept.brush_points;
        }
    }
    // Accepted ink figures stand before settings.ini's.
    if (kept.ink && ink_figures_from_setting(*kept.ink).value_or(std::nullopt)) {
        kept_ink = kept.ink;
        emit ink_restored(*kept.ink);
    }
    if (kept.ink_stone) {
        arm_state().set_lnkstone_position2(*kept.ink_stone);
        emit ink_stone_restored(*kept.ink_stone);
    }
    keep_values_timer.setSingleShot(true);
    keep_values_timer.setInterval(keep_delay_ms);
    connect(&keep_values_timer, &QTimer::timeout, this, &KeptValuesPart::keep_values);
    for (QLineEdit* field :
         {ui.down_height_field, ui.spacing_field, ui.pen_lift_field, ui.ink_stone_field})
        connect(field, &QLineEdit::textChanged, &keep_values_timer,
                static_cast<void (QTimer::*)()>(&QTimer::start));
}

void KeptValuesPart::keep_values() {
    keep_values_timer.stop();
    run_guarded([&] {
        KeptValues kept;
        kept.down_height = ui.down_height_field->text();
        kept.spacing = ui.spacing_field->text();
        kept.pen_lift = ui.pen_lift_field->text();
        kept.ink_stone = arm_state().lnkstone_position2();
        kept.brush_points = kept_brush_points;
        kept.ink = kept_ink;
        const QString problem = save_kept_values(kept);
        if (!problem.isEmpty())
            log_info(QStringLiteral("the taught values could not be kept: %1").arg(problem));
    });
}

void KeptValuesPart::curve_accepted(const BrushCurve& curve) {
    kept_brush_points = brush_points_text(curve).split(QStringLiteral(", "));
    keep_values();
}

void KeptValuesPart::ink_accepted(const InkSetting& setting) {
    kept_ink = setting;
}
