#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class Mutex;
class Condition;

// Holds a Mutex (or a Condition's lock) for as long as it lives. When the wait fails it holds
// nothing and the scope runs unlocked.
class TAGCORE_API MutexWhileInScope {
public:
    explicit MutexWhileInScope(Mutex& mutex);
    explicit MutexWhileInScope(Condition& condition);
    ~MutexWhileInScope();
    MutexWhileInScope(const MutexWhileInScope&) = delete;
    MutexWhileInScope& operator=(const MutexWhileInScope&) = delete;

    bool IsHeld() const { return itsMutex != nullptr || itsCondition != nullptr; }

private:
    Mutex* itsMutex = nullptr;
    Condition* itsCondition = nullptr;
};
