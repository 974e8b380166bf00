#pragma once

#include <cstdint>

#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// Issues strictly increasing 64-bit timestamps: seconds since 1970 * 65536 + a sequence number within
// that second. UniqueTimestamp keeps the process-wide sequence; the clock and the sleep can be
// replaced (tests use a clock they control).
class TAGCORE_API TimestampSequence {
public:
    using ClockFunction = uint64_t (*)();         // whole seconds since 1970-01-01 UTC
    using SleepFunction = void (*)(unsigned long); // milliseconds

    explicit TimestampSequence(ClockFunction clock = nullptr, SleepFunction sleep = nullptr);
    TimestampSequence(const TimestampSequence&) = delete;
    TimestampSequence& operator=(const TimestampSequence&) = delete;

    // The next timestamp. Waits for the clock when 65536 were issued in its second or when it went
    // back by at most 100 seconds; throws TCRuntimeException when it went back further (the next
    // call starts again from the new time).
    uint64_t Next();

    static uint64_t SystemSeconds();
    static void SystemSleep(unsigned long milliseconds);

private:
    uint64_t WaitForSecondAfter(uint64_t last);

    Mutex itsMutex;
    ClockFunction itsClock;
    SleepFunction itsSleep;
    uint64_t itsLastTime = 0;
    uint32_t itsCounter = 0;
};
