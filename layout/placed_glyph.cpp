#include "layout/placed_glyph.h"

#include "glyphs/glyph_converter.h"
#include "glyphs/stroke_parser.h"
#include "layout/brush_lead.h"

#include <QStringList>

#include <cmath>

namespace {

// Where a point of the full-size box lands.
struct Placement {
    double scale, cos_turn, sin_turn, x, y;

    explicit Placement(const PlacedCharacter& where)
        : scale(where.size / full_character_size), cos_turn(std::cos(where.turn * M_PI / 180)),
          sin_turn(std::sin(where.turn * M_PI / 180)), x(where.x), y(where.y) {}

    void apply(double& px, double& py) const {
        const double dx = (px - area_centre_x) * scale, dy = (py - area_centre_y) * scale;
        px = x + dx * cos_turn - dy * sin_turn;
        py = y + dx * sin_turn + dy * cos_turn;
    }
};

double flat_width(const BrushCurve& curve) {
    return curve.width_at(curve.flat_depth());
}

} // namespace

PlacedGlyph place_glyph(const GlyphRecord& glyph, const PlacedCharacter& where,
                        const BrushCurve& curve, double brush_lag) {
    const Placement placement(where);
    const double flat = flat_width(curve);
    PlacedGlyph out;
    GlyphRecord placed;
    for (const GlyphStroke& stroke : glyph.strokes) {
        GlyphStroke moved;
        for (const GlyphPoint& p : stroke) {
            double x = double(p.x) / glyph_xy_unit, y = double(p.y) / glyph_xy_unit;
            placement.apply(x, y);
            const double width = double(p.width) / glyph_width_unit * placement.scale;
            out.thinner = out.thinner || width > flat + 1e-9;
            moved.push_back(GlyphPoint{int(std::lround(x * glyph_xy_unit)),
                                       int(std::lround(y * glyph_xy_unit)),
                                       int(std::lround(width * glyph_width_unit))});
        }
        placed.strokes.push_back(std::move(moved));
    }
    out.stroke_text = glyph_stroke_text(lead_strokes(placed, curve, brush_lag), curve);
    return out;
}

std::optional<PlacedGlyph> place_stroke_text(const QString& text, const PlacedCharacter& where,
                                             const BrushCurve& curve, double brush_lag) {
    const Placement placement(where);
    GlyphRecord record;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '));
        bool ok[3] = {};
        if (fields.size() != 4 ||
            (fields[0] != QLatin1String("m") && fields[0] != QLatin1String("l")))
            return std::nullopt;
        const double x = fields[1].toDouble(&ok[0]), y = fields[2].toDouble(&ok[1]);
        const double z = fields[3].toDouble(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2])
            return std::nullopt;
        if (fields[0] == QLatin1String("m") || record.strokes.empty())
            record.strokes.emplace_back();
        const double width = curve.width_at(down_height2_value - z);
        record.strokes.back().push_back(GlyphPoint{int(std::lround(x * glyph_xy_unit)),
                                                   int(std::lround(y * glyph_xy_unit)),
                                                   int(std::lround(width * glyph_width_unit))});
    }
    if (record.strokes.empty())
        return std::nullopt;
    PlacedGlyph out = place_glyph(record, where, curve, brush_lag);
    // Widths read back are at most the flat width, which no size exceeds.
    out.thinner = false;
    return out;
}
