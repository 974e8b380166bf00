#pragma once

#include <cstdint>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/TagcoreApi.h"
#include "tagcore/foundation/TimestampSequence.h"

// The process-wide source of unique timestamps and the current time. Static members only.
class TAGCORE_API UniqueTimestamp {
public:
    // The next timestamp of the process: seconds since 1970 * 65536 + a sequence number, strictly
    // increasing across calls from all threads.
    static uint64_t GetTimestamp();
    // GetTimestamp() in decimal.
    static RWCString GetTimestampString();
    // Milliseconds since 1970-01-01 UTC.
    static uint64_t CurrentTimeMillis();
    // Whole seconds since 1970-01-01 UTC.
    static uint64_t CurrentTimeSeconds();

private:
    UniqueTimestamp(); // throws ConstructorError: there are no instances

    static TimestampSequence itsSequence; // holds the mutex, the last second and its counter
};
