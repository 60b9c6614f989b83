// Parses arbitrary stroke text: the first line is the down-height field, the
// rest one stroke. Any crash or sanitizer report is a fault, and so is a
// parsed path with no points, a point that is not finite, or a start point
// that is none of its points.
#include "glyphs/stroke_parser.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool finite(const PathPoint& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int line_end = input.indexOf(QLatin1Char('\n'));
    const QString down_height = line_end < 0 ? input : input.left(line_end);
    const QString stroke = line_end < 0 ? QString() : input.mid(line_end + 1);
    const StrokeParse parse = parse_stroke(stroke, down_height);
    if (!parse.path) {
        if (parse.error.isEmpty())
            std::abort(); // a failure always says why
        return 0;
    }
    const StrokePath& path = *parse.path;
    if (path.points.empty())
        std::abort();
    for (const PathPoint& point : path.points) {
        if (!finite(point) || point.attribute != point_attribute)
            std::abort();
    }
    // A later start line moves the start point; it is always one of the points.
    const auto is_start = [&](const PathPoint& point) {
        return point.x == path.start_point_coor[0] && point.y == path.start_point_coor[1] &&
               point.z == path.start_point_coor[2];
    };
    if (std::none_of(path.points.begin(), path.points.end(), is_start))
        std::abort();
    return 0;
}
