#include "glyphs/brush_test_pattern.h"

#include "glyphs/stroke_parser.h"

#include <cmath>

namespace {

// Strokes 15 units apart leave room between the widest (pressed 8 deep, about 10
// wide) to put a ruler across each; 60 units long, so the middle lies well past
// the press at the start.
constexpr double first_x = 22.5;
constexpr double spacing = 15;
constexpr double top = 130, bottom = 70;
constexpr double step = 2;

void add_points(QString& text, const std::vector<std::pair<double, double>>& corners,
                double depth) {
    const QString z = QString::number(down_height2_value - depth, 'f', 2);
    bool first = true;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto [x0, y0] = k == 0 ? corners[0] : corners[k - 1];
        const auto [x1, y1] = corners[k];
        const int points = k == 0 ? 0 : int(std::ceil(std::hypot(x1 - x0, y1 - y0) / step));
        for (int j = k == 0 ? 0 : 1; j <= points; ++j) {
            const double t = points ? double(j) / points : 0;
            text += QStringLiteral("%1 %2 %3 %4\n")
                        .arg(first ? QStringLiteral("m") : QStringLiteral("l"))
                        .arg(x0 + (x1 - x0) * t)
                        .arg(y0 + (y1 - y0) * t)
                        .arg(z);
            first = false;
        }
    }
}

} // namespace

const std::vector<double>& brush_test_depths() {
    static const std::vector<double> depths{1, 2, 3, 4, 5, 6, 7, 8};
    return depths;
}

BrushTestStroke brush_test_stroke(int index) {
    return {first_x + spacing * index, top, bottom};
}

// Four rows 16 apart, 130 long, pressed 8 deep (about 10 wide): some 5700 units of
// area, past the black part of a load of up to about 5000 and well into its fade.
const BrushTestLongStroke& brush_test_long_stroke() {
    static const BrushTestLongStroke stroke{8, 10, 140, {56, 40, 24, 8}};
    return stroke;
}

std::vector<std::pair<double, double>> BrushTestLongStroke::corners() const {
    std::vector<std::pair<double, double>> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool rightwards = r % 2 == 0;
        out.emplace_back(rightwards ? x_left : x_right, rows[r]);
        out.emplace_back(rightwards ? x_right : x_left, rows[r]);
    }
    return out;
}

int brush_test_long_stroke_index() {
    return int(brush_test_depths().size());
}

QString brush_test_pattern() {
    QString text;
    const std::vector<double>& depths = brush_test_depths();
    for (int k = 0; k < int(depths.size()); ++k) {
        const BrushTestStroke s = brush_test_stroke(k);
        add_points(text, {{s.x, s.y_top}, {s.x, s.y_bottom}}, depths[k]);
    }
    const BrushTestLongStroke& long_stroke = brush_test_long_stroke();
    add_points(text, long_stroke.corners(), long_stroke.depth);
    return text;
}
