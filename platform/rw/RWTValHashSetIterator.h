#pragma once

#include "platform/rw/RWTValHashSet.h"

// Walks a value hash set in no particular order: operator() moves to the next value and returns
// false past the last; key() reads it.
template <class T> class RWTValHashSetIterator {
public:
    explicit RWTValHashSetIterator(const RWTValHashSet<T>& s) : itsSet(&s) {}

    bool operator()() {
        if (!itsStarted) {
            itsStarted = true;
            itsPos = itsSet->itsSet.begin();
        } else if (itsPos != itsSet->itsSet.end()) {
            ++itsPos;
        }
        return itsPos != itsSet->itsSet.end();
    }
    const T& key() const { return *itsPos; }
    void reset() { itsStarted = false; }

private:
    const RWTValHashSet<T>* itsSet;
    typename RWTValHashSet<T>::Set::const_iterator itsPos{};
    bool itsStarted = false;
};
