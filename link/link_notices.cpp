#include "link/link_notices.h"

LinkNotices& link_notices() {
    static LinkNotices notices;
    return notices;
}

void report_link_notice(LinkNotice kind) {
    emit link_notices().notice(static_cast<int>(kind));
}
