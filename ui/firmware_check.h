#pragma once

#include "ui/firmware_worker.h"
#include "updates/version_service.h"

#include <QString>

#include <optional>

namespace firmware {

// The outcome of comparing the arm's firmware with the newest one.
struct ArmInfo {
    enum Result { up_to_date = 1, update = 2 };
    Result result = up_to_date;
    // For `update`: the service's newest record (its fields 1, 4 and 0 are the
    // package file name, the directory and the version code text) and the
    // current code.
    UpdateOrder order;
};

// Compares the arm's code (its own report when it gave a non-zero one, else
// the firmware version file's) with the newest code the version service on
// `host` knows. Nothing newer: "已经是最新版本" is shown. Either way the file
// then holds the current code. No result after a failure, which is logged.
std::optional<ArmInfo> get_arm_info(const QString& host, quint16 port = version_service_port);

} // namespace firmware
