#pragma once

#include <functional>

// Waits, serving events, until `condition` holds; false when `timeout_ms` ran out first.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);
