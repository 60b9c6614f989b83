#include "writing/brush_test_pattern.h"

#include "writing/stroke_parser.h"

#include <cmath>

namespace {

// Strokes 15 units apart leave room between the widest (pressed 8 deep, about 10
// wide) to put a ruler across each; 60 units long, so the middle lies well past
// the press at the start.
constexpr double first_x = 22.5;
constexpr double spacing = 15;
constexpr double top = 100, bottom = 40;
constexpr double step = 2;

} // namespace

const std::vector<double>& brush_test_depths() {
    static const std::vector<double> depths{1, 2, 3, 4, 5, 6, 7, 8};
    return depths;
}

BrushTestStroke brush_test_stroke(int index) {
    return {first_x + spacing * index, top, bottom};
}

QString brush_test_pattern() {
    QString text;
    const std::vector<double>& depths = brush_test_depths();
    for (int k = 0; k < int(depths.size()); ++k) {
        const BrushTestStroke s = brush_test_stroke(k);
        const QString z = QString::number(down_height2_value - depths[k], 'f', 2);
        const int points = int(std::ceil((s.y_top - s.y_bottom) / step));
        for (int j = 0; j <= points; ++j) {
            const double y = s.y_top - (s.y_top - s.y_bottom) * j / points;
            text += QStringLiteral("%1 %2 %3 %4\n")
                        .arg(j == 0 ? QStringLiteral("m") : QStringLiteral("l"))
                        .arg(s.x)
                        .arg(y)
                        .arg(z);
        }
    }
    return text;
}
