#include "arm_times.h"

#include <cstdio>

namespace armsim {

std::string report_text(const ArmTimes& times) {
    char text[160];
    std::snprintf(text, sizeof text, "moving %.3f\ndrawing %.3f\ntable %.3f\ntotal %.3f\n",
                  times.moving, times.drawing, times.table, times.total());
    return text;
}

} // namespace armsim
