#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// A monotonic clock with sub-microsecond resolution, for measuring intervals.
class TAGCORE_API HighResTimer {
public:
    // Seconds of the monotonic clock, with fraction; 0.0 when the clock cannot be read.
    static double Get();

private:
    static double GetFrequency();
    static double itsFrequency; // counts per second, read at load
};
