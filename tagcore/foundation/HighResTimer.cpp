/*
 * Joins the monotonic clock's seconds and nanoseconds into one count and divides by the stored
 * frequency, returning 0.0 before the division when that frequency is zero.
 */
#include "tagcore/foundation/HighResTimer.h"

#include <ctime>

double HighResTimer::GetFrequency() {
    timespec resolution;
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0)
        return 0.0;
    return 1e9; // the clock counts nanoseconds
}

double HighResTimer::Get() {
    timespec now;
    if (itsFrequency == 0.0 || clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0.0;
    // 2 s and 500000000 ns make 2.5e9 counts, or 2.5 seconds at 1e9.
    double counts = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    return counts / itsFrequency;
}
