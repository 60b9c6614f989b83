#pragma once

// The time-outs each program's entry point sets: the controller's checks
// give up sooner than the updater, whose whole run is the network's.
constexpr int controller_network_timeout_ms = 2000;
constexpr int updater_network_timeout_ms = 6000;

// The process-wide time-out of every blocking network step, set once by each
// program's entry point (the controller and the updater use different values).
void set_network_timeout_ms(int milliseconds);
int network_timeout_ms();
