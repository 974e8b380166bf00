/*
 * Builds waiting and waking from a semaphore that keeps posts until a waiter takes them. A waiter
 * counts itself under itsWaitersGuard, gives up itsLock, blocks on the semaphore, retakes itsLock
 * and only then uncounts itself. Signal and Broadcast read that count under the same guard and
 * post accordingly, so they work without holding itsLock.
 */
#include "tagcore/foundation/Condition.h"

#include <cerrno>
#include <ctime>

#include "tagcore/foundation/MutexWhileInScope.h"

Condition::Condition() { itsWakeUpCreated = sem_init(&itsWakeUp, 0, 0) == 0; }

Condition::~Condition() {
    if (itsWakeUpCreated)
        sem_destroy(&itsWakeUp);
}

int Condition::Wait() { return WaitFor(false, 0); }

int Condition::Wait(unsigned long seconds, unsigned long nanoseconds) {
    if (seconds == 0 && nanoseconds == 0)
        return WaitFor(false, 0);
    // Fractions of a millisecond are dropped: 0 s and 500000 ns become a limited wait of 0 ms, not
    // an unlimited one.
    return WaitFor(true, seconds * 1000 + nanoseconds / 1000000);
}

int Condition::WaitFor(bool limited, unsigned long milliseconds) {
    {
        MutexWhileInScope guard(itsWaitersGuard);
        // Counting comes before the unlock: a signal arriving between the unlock and sem_wait then
        // sees this waiter, and its post stays in the semaphore.
        ++itsWaiters;
    }
    auto leave = [this](int result) {
        MutexWhileInScope guard(itsWaitersGuard);
        --itsWaiters;
        return result;
    };
    if (!itsLock.Unlock())
        return leave(0);

    bool waited = false;
    if (itsWakeUpCreated) {
        int rc;
        if (!limited) {
            do
                rc = sem_wait(&itsWakeUp);
            while (rc != 0 && errno == EINTR);
            waited = rc == 0;
        } else {
            timespec deadline;
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
            deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
            // Keeps tv_nsec below one second, as sem_clockwait requires: 1500 ms from 10 s +
            // 700000000 ns gives 11 s + 1200000000 ns, carried to 12 s + 200000000 ns.
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            do
                rc = sem_clockwait(&itsWakeUp, CLOCK_MONOTONIC, &deadline);
            while (rc != 0 && errno == EINTR);
            waited = rc == 0 || errno == ETIMEDOUT;
        }
    }
    // Retaken even when the wait failed, because the caller expects to hold the lock on return.
    int relocked = itsLock.Lock();
    return leave(waited && relocked ? 1 : 0);
}

int Condition::Release(int count) {
    if (!itsWakeUpCreated)
        return 0;
    for (int i = 0; i < count; ++i)
        if (sem_post(&itsWakeUp) != 0)
            return 0;
    return 1;
}

int Condition::Signal() {
    MutexWhileInScope guard(itsWaitersGuard);
    return itsWaiters > 0 ? Release(1) : 1;
}

int Condition::Broadcast() {
    MutexWhileInScope guard(itsWaitersGuard);
    return itsWaiters > 0 ? Release(itsWaiters) : 1;
}
