/*
 * Locks in the constructor and records the object only when Lock succeeded, so the destructor
 * releases exactly what was taken. At most one of the two pointers is set.
 */
#include "tagcore/foundation/MutexWhileInScope.h"

#include "tagcore/foundation/Condition.h"
#include "tagcore/foundation/Mutex.h"

MutexWhileInScope::MutexWhileInScope(Mutex& mutex) {
    if (mutex.Lock())
        itsMutex = &mutex;
}

MutexWhileInScope::MutexWhileInScope(Condition& condition) {
    if (condition.itsLock.Lock())
        itsCondition = &condition;
}

MutexWhileInScope::~MutexWhileInScope() {
    if (itsMutex)
        itsMutex->Unlock();
    else if (itsCondition)
        itsCondition->itsLock.Unlock();
}
