// Reads arbitrary text as settings.ini's [brush] points (split at commas, as
// QSettings hands them over). Any crash or sanitizer report is a fault, and so
// is a curve taken with a point beyond the brush's bounds, or one that gives a
// depth or a width that is not finite.
#include "glyphs/brush_curve.h"

#include <QString>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const BrushSetting setting = BrushCurve::read_setting(text.split(QLatin1Char(',')));
    if (!setting.curve)
        return 0;
    for (const BrushCurve::Point& p : setting.curve->points()) {
        if (!(p.depth >= 0 && p.depth <= brush_max_depth && p.width > 0 &&
              p.width <= brush_max_width))
            std::abort();
    }
    for (double x = -1; x <= 2 * brush_max_width; x += 0.25) {
        const double depth = setting.curve->depth_for(x);
        const double width = setting.curve->width_at(x);
        if (!std::isfinite(depth) || depth < 0 || depth > brush_max_depth || !std::isfinite(width))
            std::abort();
    }
    return 0;
}
