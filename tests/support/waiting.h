#pragma once

#include <functional>

// Waits, serving events, until `condition` holds; false when `timeout_ms` ran out first.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

// The calling thread's id in the kernel, for thread_waits_in_poll.
long current_thread_id();

// Whether the thread `id` of this process sits in poll (or ppoll) now, as one
// waiting on a port does (Linux: its current system call in /proc).
bool thread_waits_in_poll(long id);
