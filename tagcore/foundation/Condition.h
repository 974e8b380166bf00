#pragma once

#include <semaphore.h>

#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// A condition built from a lock, a count of waiting threads (under its own guard lock) and a wake-up
// semaphore. A signal wakes at most one thread that is waiting at that moment; waiters must check
// what they wait for again after every return. Results are 1 for success, 0 for failure.
class TAGCORE_API Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    int Init() { return 1; }
    int Lock() { return itsLock.Lock(); }
    int Unlock() { return itsLock.Unlock(); }

    // The caller holds the lock. Releases it, waits for a wake-up and takes it again; 1 when the
    // lock is held again.
    int Wait();
    // The same with a time limit of seconds * 1000 + nanoseconds / 1000000 milliseconds (both 0:
    // no limit). A time-out is not told apart from a wake-up: 1 whenever the lock is held again.
    int Wait(unsigned long seconds, unsigned long nanoseconds);
    // Wakes one waiting thread; 1 also when none waits.
    int Signal();
    // Wakes every thread waiting at this moment; 1 also when none waits.
    int Broadcast();

private:
    friend class MutexWhileInScope;
    int WaitFor(bool limited, unsigned long milliseconds);
    int Release(int count);

    Mutex itsLock;
    int itsWaiters = 0;
    Mutex itsWaitersGuard;
    sem_t itsWakeUp;
    bool itsWakeUpCreated = false;
};
