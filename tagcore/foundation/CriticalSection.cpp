/*
 * Wraps a recursive pthread mutex and puts a bounded spin in front of the blocking lock. The
 * constructor records in itsCreated whether the mutex exists, and the other locking methods and
 * the destructor touch the mutex only if it does.
 */
#include "tagcore/foundation/CriticalSection.h"

#include <atomic>

#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCTrace.h"

namespace {
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}
} // namespace

CriticalSection::CriticalSection(unsigned long spinCount) : itsSpinCount(spinCount) {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc == 0) {
        // Recursive type lets the owning thread enter again; each successful Enter or TryEnter
        // needs its own Leave before other threads can get in.
        rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        if (rc == 0)
            rc = pthread_mutex_init(&itsMutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    if (rc != 0) {
        // A section that cannot be created runs unlocked (its callers go on without the lock).
        gTCErrorLog << startentry
                    << "CriticalSection::CriticalSection(): ::InitializeCriticalSectionAndSpinCount failed with "
                       "WIN32 error code "
                    << rc << "\n"
                    << endentry;
        return;
    }
    itsCreated = true;
}

CriticalSection::~CriticalSection() {
    if (itsCreated)
        pthread_mutex_destroy(&itsMutex);
}

void CriticalSection::Enter() {
    if (!itsCreated)
        return;
    // The owner's nested Enter succeeds on the first try. With a spin count of 0 the loop is
    // skipped and the thread goes straight to the blocking lock.
    for (unsigned long i = 0; i < itsSpinCount; ++i) {
        if (pthread_mutex_trylock(&itsMutex) == 0)
            return;
        CpuRelax();
    }
    pthread_mutex_lock(&itsMutex);
}

void CriticalSection::Leave() {
    if (itsCreated)
        pthread_mutex_unlock(&itsMutex);
}

// Without a mutex this reports false, although Enter would let the caller continue.
bool CriticalSection::TryEnter() { return itsCreated && pthread_mutex_trylock(&itsMutex) == 0; }

unsigned long CriticalSection::SetSpinCount(unsigned long spinCount) {
    unsigned long previous = itsSpinCount;
    itsSpinCount = spinCount;
    return previous;
}
