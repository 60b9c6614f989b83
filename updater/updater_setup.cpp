#include "updater/updater_setup.h"

#include "base/logging.h"
#include "base/network_timeout.h"

void prepare_updater() {
    set_network_timeout_ms(updater_network_timeout_ms);
    install_log_files({QStringLiteral("test.log")});
}
