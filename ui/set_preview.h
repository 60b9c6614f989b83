#pragma once

// The preview of a couplet set as it will hang, drawn from the stroke texts the
// arm will write: the scrolls across the top, the lines below with the upper on
// the right and the squares between them, each character in its brush's width,
// the seal's space marked in red below the signature.

#include "glyphs/brush_curve.h"
#include "glyphs/glyph_texts.h"
#include "layout/set_layout.h"

#include <QWidget>

#include <vector>

class SetPreview : public QWidget {
    Q_OBJECT
public:
    explicit SetPreview(QWidget* parent = nullptr);

    // Shows the set; no layout clears the picture.
    void show_set(const SetLayout* layout, const std::vector<PlacedText>& texts,
                  const BrushCurve& curve);
    void clear();
    bool showing() const { return has_set; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SetLayout layout;
    std::vector<PlacedText> texts;
    BrushCurve curve = BrushCurve::default_curve();
    bool has_set = false;
};
