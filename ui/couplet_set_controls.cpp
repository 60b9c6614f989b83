// The whole set typed into "自定义对联…": laid out and every character made at
// its size and place for the dialog's preview and checks, and once chosen,
// written as two lines: the upper line with the recipient, then the lower line
// with the signature, the scroll and the square.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/settings.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "layout/brush_lead.h"
#include "layout/set_texts.h"
#include "layout/tone_file.h"
#include "ui/couplet_dialog.h"

#include <QDir>

void MainWindow::offer_set_in(CoupletDialog& dialog) {
    if (!tone_table) {
        QString problem;
        tone_table = load_tone_table(tone_table_path(QDir::currentPath()), &problem);
        if (!tone_table)
            log_info(QStringLiteral("the tone check is left out: %1").arg(problem));
    }
    dialog.offer_set([this](const SetRequest& request) { return check_set(request); }, tone_table,
                     field_number(settings_copy->spacing()).value_or(150));
}

ChosenSetCheck MainWindow::check_set(const SetRequest& request) {
    ChosenSetCheck check;
    SetLayoutCheck laid = lay_out_set(request);
    if (!laid.layout) {
        check.refusal = laid.refusal;
        return check;
    }
    const std::shared_ptr<GlyphTexts> texts = glyph_texts;
    SetTextSources sources;
    sources.record = [texts](char32_t c) { return texts->record(c); };
    sources.stroke_text = [texts](char32_t c) -> std::optional<QString> {
        std::optional<QString> text;
        if (texts->has_strokes(c))
            run_guarded([&] { text = texts->text(static_cast<int>(c)); });
        return text;
    };
    ChosenSet set;
    set.brush = texts->brush();
    QString lag_refused;
    const std::optional<double> lag =
        brush_lag_from_setting(load_settings().brush_lag, &lag_refused);
    if (!lag)
        log_info(QStringLiteral("%1; the default brush's %2 is used")
                     .arg(lag_refused)
                     .arg(default_brush_lag));
    set.texts = make_set_texts(*laid.layout, sources, set.brush, lag.value_or(default_brush_lag));
    if (!set.texts.missing.isEmpty()) {
        check.refusal =
            QStringLiteral("没有这些字的笔画数据：") + set.texts.missing.join(QStringLiteral("、"));
        return check;
    }
    set.layout = std::move(*laid.layout);
    check.set = std::move(set);
    return check;
}
