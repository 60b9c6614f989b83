#pragma once

#include "planning/dip_plan.h"
#include "planning/ink_figures.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class GlyphTexts;

// The brush's ink: its figures from settings.ini, or those accepted from a
// photo (kept across restarts by their keeper); none means a dip before every
// character.
class InkPart : public QObject {
    Q_OBJECT
public:
    // Reads settings.ini's figures; when they cannot be used, none, and a
    // message once the window runs.
    explicit InkPart(QObject* parent = nullptr);

    // The figures in use (none: a dip before every character).
    const std::optional<InkFigures>& figures() const { return ink_figures; }

public slots:
    // Figures kept at the last run stand before settings.ini's when they can be used.
    void restore(const InkSetting& setting);
    // Ink figures accepted from a photo: the dips planned by them from the next
    // start on.
    void accept_ink_figures(const InkFigures& figures);

signals:
    // Figures were accepted, as they are kept.
    void figures_accepted(const InkSetting& setting);

private:
    std::optional<InkFigures> ink_figures;
};

// The dip plan of a line of glyphs written at `down_height` with `figures`.
DipPlan dip_plan_of(const std::vector<int>& glyphs, GlyphTexts& texts, const QString& down_height,
                    const std::optional<InkFigures>& figures);
// Before the start: true when no stroke of the line (its dips by `plan`) is
// longer than a full load writes, or the operator goes on nonetheless;
// `characters` name the strokes.
bool long_strokes_accepted(const std::vector<int>& glyphs, const QStringList& characters,
                           const std::function<DipPlan()>& plan);
