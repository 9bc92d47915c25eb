// Monotonic seconds: the one clock the simulator paces its output by.
#pragma once

#include <time.h>

inline double MonoNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
