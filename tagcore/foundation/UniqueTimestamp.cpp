/*
 * Gives out timestamps from one shared TimestampSequence and reads the system clock for the
 * current time; the constructor throws.
 */
#include "tagcore/foundation/UniqueTimestamp.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "tagcore/foundation/ConstructorError.h"

UniqueTimestamp::UniqueTimestamp() { throw ConstructorError("Attempt to re-instantiate singleton UniqueTimestamp"); }

uint64_t UniqueTimestamp::GetTimestamp() { return itsSequence.Next(); }

RWCString UniqueTimestamp::GetTimestampString() {
    char text[32];
    // The largest 64-bit value has 20 digits, so 32 bytes hold it and the NUL.
    std::snprintf(text, sizeof text, "%" PRIu64, GetTimestamp());
    return RWCString(text);
}

uint64_t UniqueTimestamp::CurrentTimeMillis() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A time before 1970 would turn into a huge unsigned number.
    if (now.tv_sec < 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

uint64_t UniqueTimestamp::CurrentTimeSeconds() { return TimestampSequence::SystemSeconds(); }
