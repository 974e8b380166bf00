/*
 * Builds a one-permit semaphore from a count, a mutex that guards it and a condition variable. P
 * waits until the count is non-zero and lowers it; V raises it and wakes the waiters. When
 * construction fails, itsCreated stays false and the calls report failure at once.
 */
#include "tagcore/foundation/Semaphore.h"

#include <cerrno>
#include <ctime>

namespace {
const unsigned kMaximumCount = 1;

// Gives an absolute time, as pthread_cond_timedwait expects. With 1500 ms added to 10 s and
// 700000000 ns, the sum is 11 s and 1200000000 ns, which the carry turns into 12 s and 200000000
// ns.
timespec DeadlineAfter(unsigned long milliseconds) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += static_cast<time_t>(milliseconds / 1000);
    t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}
} // namespace

Semaphore::Semaphore() {
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return;
    // The condition must use the same clock as DeadlineAfter, or the deadline would be compared
    // with an unrelated time.
    bool ok = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 &&
              pthread_cond_init(&itsCondition, &attr) == 0;
    pthread_condattr_destroy(&attr);
    if (!ok)
        return;
    if (pthread_mutex_init(&itsMutex, nullptr) != 0) {
        // The destructor does nothing while itsCreated is false, so the condition has to be
        // released here.
        pthread_cond_destroy(&itsCondition);
        return;
    }
    itsCreated = true;
}

Semaphore::~Semaphore() {
    if (itsCreated) {
        pthread_cond_destroy(&itsCondition);
        pthread_mutex_destroy(&itsMutex);
    }
}

int Semaphore::P() {
    if (!itsCreated)
        return -1;
    pthread_mutex_lock(&itsMutex);
    // A wait can end without a permit: wake-ups may be spurious, and V wakes all waiters though
    // only one can take the permit.
    while (itsCount == 0) {
        if (pthread_cond_wait(&itsCondition, &itsMutex) != 0) {
            pthread_mutex_unlock(&itsMutex);
            return -1;
        }
    }
    --itsCount;
    pthread_mutex_unlock(&itsMutex);
    return 0;
}

int Semaphore::P(unsigned long milliseconds) {
    if (!itsCreated)
        return -1;
    // Fixed once before the loop, so repeated wake-ups do not lengthen the total wait.
    timespec deadline = DeadlineAfter(milliseconds);
    pthread_mutex_lock(&itsMutex);
    int result = 0;
    while (itsCount == 0) {
        int rc = pthread_cond_timedwait(&itsCondition, &itsMutex, &deadline);
        if (rc == ETIMEDOUT) {
            // A permit may arrive between the time-out and regaining the mutex; it is then taken
            // and the call succeeds.
            if (itsCount == 0)
                result = 1;
            break;
        }
        if (rc != 0) {
            result = -1;
            break;
        }
    }
    if (result == 0)
        --itsCount;
    pthread_mutex_unlock(&itsMutex);
    return result;
}

int Semaphore::V(int count) {
    if (!itsCreated || count <= 0)
        return 0;
    pthread_mutex_lock(&itsMutex);
    // Compares with the room left, so no sum can overflow. With a count of 0 there is room for 1,
    // and V(2) is refused as a whole.
    if (static_cast<unsigned>(count) > kMaximumCount - itsCount) {
        pthread_mutex_unlock(&itsMutex);
        return 0;
    }
    itsCount += static_cast<unsigned>(count);
    pthread_cond_broadcast(&itsCondition);
    pthread_mutex_unlock(&itsMutex);
    return 1;
}
