#pragma once

// The process-wide time-out of every blocking network step, set once by each
// program's entry point (the controller and the updater use different values).
void set_network_timeout_ms(int milliseconds);
int network_timeout_ms();
