#pragma once

#include <pthread.h>

#include "tagcore/foundation/TagcoreApi.h"

// A process-local lock that the owning thread may take again (it must release it as often). When the
// owner ends while holding it, the next thread to wait gets it. Results are 1 for success, 0 for failure.
class TAGCORE_API Mutex {
public:
    Mutex();
    ~Mutex();
    // Two objects over one lock would both destroy it: a Mutex is neither copied nor assigned.
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creates the lock when the object has none yet; 1 when it exists afterwards.
    int Init();
    // Waits without time limit; 1 when held (also when the previous owner ended holding it).
    int Lock();
    // Takes the lock only when that needs no waiting; 1 when taken.
    int TryLock();
    // Releases once; 0 when the calling thread does not hold it.
    int Unlock();

private:
    int Acquired(int rc);

    pthread_mutex_t itsMutex;
    bool itsCreated = false;
};
