#pragma once

#include "platform/rw/RWTPtrHashSet.h"

// Walks a pointer hash set in no particular order: operator() moves to the next entry and returns
// false past the last; key() reads it (null before the first and past the last).
template <class T> class RWTPtrHashSetIterator {
public:
    explicit RWTPtrHashSetIterator(const RWTPtrHashSet<T>& s) : itsSet(&s) {}

    bool operator()() {
        if (!itsStarted) {
            itsStarted = true;
            itsPos = itsSet->itsSet.begin();
        } else if (itsPos != itsSet->itsSet.end()) {
            ++itsPos;
        }
        return itsPos != itsSet->itsSet.end();
    }
    T* key() const { return itsStarted && itsPos != itsSet->itsSet.end() ? *itsPos : nullptr; }
    void reset() { itsStarted = false; }

private:
    const RWTPtrHashSet<T>* itsSet;
    typename RWTPtrHashSet<T>::Set::const_iterator itsPos{};
    bool itsStarted = false;
};
