#include "base/network_timeout.h"

#include <atomic>

namespace {
std::atomic<int> timeout_ms{controller_network_timeout_ms};
}

void set_network_timeout_ms(int milliseconds) {
    timeout_ms = milliseconds;
}

int network_timeout_ms() {
    return timeout_ms;
}
