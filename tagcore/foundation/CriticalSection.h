#pragma once

#include <pthread.h>

#include "tagcore/foundation/TagcoreApi.h"

// A lock for short, frequent sections (every data object and element node owns one). Re-entrant for
// the owning thread; a thread that finds it taken tries again up to the spin count before it sleeps.
class TAGCORE_API CriticalSection {
public:
    explicit CriticalSection(unsigned long spinCount = 2000);
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();
    // True when the section was entered without waiting.
    bool TryEnter();
    // Sets a new spin count and returns the previous one.
    unsigned long SetSpinCount(unsigned long spinCount);

private:
    pthread_mutex_t itsMutex;
    unsigned long itsSpinCount;
    bool itsCreated = false;
};
