#pragma once

#include "planning/ink_figures.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class BrushCurve;
class GlyphTexts;
class QLineEdit;

// What the operator taught and set, kept across restarts: the setting fields,
// the ink stone, a brush curve and ink figures accepted from a photo. Restored
// once at start; written whenever they change.
class KeptValuesPart : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QLineEdit* down_height_field = nullptr;
        QLineEdit* spacing_field = nullptr;
        QLineEdit* pen_lift_field = nullptr;
        QLineEdit* ink_stone_field = nullptr;
    };
    // A restored curve goes to `texts`.
    KeptValuesPart(const Widgets& widgets, std::shared_ptr<GlyphTexts> texts,
                   QObject* parent = nullptr);

    // The values kept at the last run, back in their fields, the brush and the
    // ink; and their keeping on every change of the fields from now on.
    void restore();

public slots:
    // Writes the taught and set values and the brush curve to their file now.
    void keep_values();
    // A curve accepted from a photo or typed widths, kept now.
    void curve_accepted(const BrushCurve& curve);
    // Ink figures accepted from a photo, kept with the next change.
    void ink_accepted(const InkSetting& setting);

signals:
    // Kept ink figures, which stand before settings.ini's.
    void ink_restored(const InkSetting& setting);
    // The kept ink stone, now the taught one.
    void ink_stone_restored(const QStringList& xyz);

private:
    Widgets ui;
    std::shared_ptr<GlyphTexts> glyph_texts;
    QTimer keep_values_timer;
    QStringList kept_brush_points; // the curve accepted from a photo or typed widths; empty: none
    std::optional<InkSetting> kept_ink; // accepted from a photo
};
