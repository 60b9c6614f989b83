#pragma once

// The fleet as the watch shows it: one row per arm, those seen before whose
// key has lapsed shown as offline. Pure.

#include "fleet/fleet_messages.h"

#include <QSet>
#include <QString>

#include <vector>

struct FleetView {
    std::vector<ArmStatus> arms; // every arm seen, by name; lapsed ones offline
    long long in_stream = 0;
    long long pending = 0;
};

// Merges the live arms with the names seen before or known to the server
// (`seen`, which it extends): those without a live key are offline.
FleetView fleet_view(const std::vector<ArmStatus>& live, QSet<QString>& seen,
                     std::pair<long long, long long> counts);

// The view as text: a header, one line per arm, and the order counts.
QString fleet_table(const FleetView& view);
