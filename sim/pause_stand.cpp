#include "pause_stand.h"

#include <cstdio>

namespace armsim {

PauseStand pause_stand(Vec3 brush, double paper_z) {
    return PauseStand{brush, brush.z < paper_z};
}

std::string pause_note(const PauseStand& stand) {
    char text[128];
    std::snprintf(text, sizeof text, "paused at %.2f %.2f %.2f, brush %s", stand.at.x, stand.at.y,
                  stand.at.z, stand.on_paper ? "on the paper" : "off the paper");
    return text;
}

} // namespace armsim
