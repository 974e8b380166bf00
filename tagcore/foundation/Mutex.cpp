/*
 * Wraps a recursive, robust pthread mutex that the constructor creates through Init. Lock and
 * TryLock pass their pthread result to Acquired, which turns it into 1 or 0. While itsCreated is
 * false the operations return 0 and leave the pthread object alone.
 */
#include "tagcore/foundation/Mutex.h"

#include <cerrno>

Mutex::Mutex() { Init(); }

Mutex::~Mutex() {
    if (itsCreated)
        pthread_mutex_destroy(&itsMutex);
}

int Mutex::Init() {
    if (itsCreated)
        return 1;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return 0;
    bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutex_init(&itsMutex, &attr) == 0;
    // The attributes are needed only while the mutex is being created, so they are released on
    // success and on failure.
    pthread_mutexattr_destroy(&attr);
    itsCreated = ok;
    return ok ? 1 : 0;
}

int Mutex::Acquired(int rc) {
    if (rc == 0)
        return 1;
    // Without the call to pthread_mutex_consistent, the next unlock would leave the robust mutex
    // permanently unusable.
    if (rc == EOWNERDEAD) {
        // The previous owner ended while holding the lock: it is ours now.
        pthread_mutex_consistent(&itsMutex);
        return 1;
    }
    return 0;
}

int Mutex::Lock() {
    if (!itsCreated)
        return 0;
    return Acquired(pthread_mutex_lock(&itsMutex));
}

int Mutex::TryLock() {
    if (!itsCreated)
        return 0;
    return Acquired(pthread_mutex_trylock(&itsMutex));
}

int Mutex::Unlock() {
    if (!itsCreated)
        return 0;
    return pthread_mutex_unlock(&itsMutex) == 0 ? 1 : 0;
}
