#include "glyphs/glyph_converter.h"

#include "glyphs/stroke_parser.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Hundredths as the stroke files print them: no trailing zeros, no lone point.
void put_hundredths(long long value, std::string& out) {
    if (value < 0) {
        out += '-';
        value = -value;
    }
    out += std::to_string(value / 100);
    const int rest = static_cast<int>(value % 100);
    if (rest == 0)
        return;
    out += '.';
    out += static_cast<char>('0' + rest / 10);
    if (rest % 10)
        out += static_cast<char>('0' + rest % 10);
}

// A double rounded to two decimals the way printf rounds it, printed as above.
void put_number(double value, std::string& out) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s(text);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    out += s == "-0" ? std::string("0") : s;
}

} // namespace

QString glyph_stroke_text(const GlyphRecord& glyph, const BrushCurve& curve) {
    std::string out;
    out.reserve(glyph.strokes.size() * 40 * 20);
    for (const GlyphStroke& stroke : glyph.strokes) {
        bool first = true;
        for (const GlyphPoint& p : stroke) {
            out += first ? "m " : "l ";
            first = false;
            put_hundredths(p.x, out);
            out += ' ';
            put_hundredths(p.y, out);
            out += ' ';
            const double width = double(p.width) / glyph_width_unit;
            put_number(down_height2_value - curve.depth_for(width), out);
            out += '\n';
        }
    }
    return QString::fromLatin1(out.data(), static_cast<int>(out.size()));
}
