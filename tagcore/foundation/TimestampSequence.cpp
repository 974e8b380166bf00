/*
 * Forms each timestamp from the clock's second, times 65536, plus a counter that restarts when the
 * second changes. Next does all its work under the mutex, including the waits, so other callers
 * queue behind a waiting one. The clock and sleep functions are called through pointers.
 */
#include "tagcore/foundation/TimestampSequence.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/TCRuntimeException.h"

TimestampSequence::TimestampSequence(ClockFunction clock, SleepFunction sleep)
    : itsClock(clock ? clock : &SystemSeconds), itsSleep(sleep ? sleep : &SystemSleep) {}

uint64_t TimestampSequence::SystemSeconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A time before 1970 counts as 0; cast directly, it would become a huge second.
    return now.tv_sec < 0 ? 0 : static_cast<uint64_t>(now.tv_sec);
}

void TimestampSequence::SystemSleep(unsigned long milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the remaining time in pause, and the
    // loop sleeps just that.
    while (nanosleep(&pause, &pause) != 0) {
    }
}

uint64_t TimestampSequence::WaitForSecondAfter(uint64_t last) {
    uint64_t now;
    do {
        itsSleep(1000);
        now = itsClock();
    } while (now <= last);
    return now;
}

uint64_t TimestampSequence::Next() {
    MutexWhileInScope hold(itsMutex);
    uint64_t now = itsClock();
    if (now < itsLastTime) {
        // With a last time of 1000, a clock at 950 waits until it shows 1001, while one at 899 is
        // 101 behind and throws.
        if (itsLastTime - now > 100) {
            char numbers[96];
            std::snprintf(numbers, sizeof numbers, "%" PRIu64 " Last Time = %" PRIu64 " Counter = %lu", now,
                          itsLastTime, static_cast<unsigned long>(itsCounter));
            // Set only after the message has been formatted, because the message shows the old
            // value.
            itsLastTime = now;
            std::string message = "UniqueTimestamp::GetTimeStamp: Clock went backwards. Now = ";
            message += numbers;
            throw TCRuntimeException(message.c_str());
        }
        now = WaitForSecondAfter(itsLastTime);
    }
    if (now > itsLastTime) {
        itsLastTime = now;
        itsCounter = 0;
        return now * 65536;
    }
    ++itsCounter;
    // In second 10 the numbers run from 655360 to 720895. A counter of 65536 would give 720896,
    // the first number of second 11, so the code waits for a later second instead.
    if (itsCounter < 65536)
        return now * 65536 + itsCounter;
    now = WaitForSecondAfter(itsLastTime);
    itsCounter = 0;
    itsLastTime = now;
    return now * 65536;
}
