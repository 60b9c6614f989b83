#pragma once

#include "glyphs/brush_curve.h"
#include "glyphs/couplet_table.h"
#include "planning/ink_figures.h"

#include <QObject>

#include <memory>
#include <optional>

class GlyphTexts;
class JobSettings;
class JobState;
class QAction;
class QMenu;

// The brush curve of settings.ini; the default, and a message once the window
// runs (`context` alive), when that curve cannot be used.
BrushCurve load_brush_curve(QObject* context);

// The controller's brush: "画笔测试", the pattern by which an operator measures
// it; "从照片校准画笔…", the curve (and the ink figures) measured from a photo
// of the pattern and used from the next character on; and "检查作品…", the
// line written last scored from a photo.
class BrushPart : public QObject {
    Q_OBJECT
public:
    // `couplet_menu` gets the three entries; `texts` draw with the brush
    // accepted; `ink` are the figures in use, which the photo dialog starts from.
    BrushPart(QMenu* couplet_menu, std::shared_ptr<GlyphTexts> texts, const JobState& job,
              std::shared_ptr<const JobSettings> settings, const std::optional<InkFigures>& ink,
              QObject* parent = nullptr);

    // "画笔测试", "从照片校准画笔…" and "检查作品…".
    QAction* brush_test_action() const { return action_brush_test; }
    QAction* brush_photo_action() const { return action_brush_photo; }
    QAction* check_work_action() const { return action_check_work; }

public slots:
    // Another brush curve, used from the next character on and kept across restarts.
    void accept_brush_curve(const BrushCurve& curve);
    void brush_from_photo();
    void check_work();
    // A couplet was chosen, its upper line `upper_length` glyphs long.
    void couplet_chosen(int upper_length);

signals:
    // Ink figures measured with the curve from the photo were accepted.
    void ink_accepted(const InkFigures& figures);
    // The brush writes with `curve` from now on.
    void curve_accepted(const BrushCurve& curve);

private:
    std::shared_ptr<GlyphTexts> glyph_texts;
    const JobState& job;
    std::shared_ptr<const JobSettings> settings_copy;
    const std::optional<InkFigures>& ink_figures;
    int upper_length = upper_line_length;
    QAction* action_brush_test = nullptr;
    QAction* action_brush_photo = nullptr;
    QAction* action_check_work = nullptr;
};
