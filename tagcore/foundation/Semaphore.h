#pragma once

#include <pthread.h>

#include "tagcore/foundation/TagcoreApi.h"

// A process-local semaphore that starts empty and holds at most one permit.
class TAGCORE_API Semaphore {
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits without time limit for a permit: 0 when taken, -1 when the wait failed.
    int P();
    // Waits at most that long: 0 when a permit was taken, 1 on time-out, -1 on failure.
    int P(unsigned long milliseconds);
    // Releases count permits: non-zero on success; 0 when count is not positive or the semaphore
    // would hold more than one permit (nothing is released then).
    int V(int count = 1);

private:
    pthread_mutex_t itsMutex;
    pthread_cond_t itsCondition;
    unsigned itsCount = 0;
    bool itsCreated = false;
};
