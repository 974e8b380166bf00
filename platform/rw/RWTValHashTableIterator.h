#pragma once

#include "platform/rw/RWTValHashTable.h"

// Walks a value hash table in no particular order (equal values one after the other):
// operator() moves to the next value and returns false past the last; key() reads it.
template <class T> class RWTValHashTableIterator {
public:
    explicit RWTValHashTableIterator(const RWTValHashTable<T>& t) : itsTable(&t) {}

    bool operator()() {
        if (!itsStarted) {
            itsStarted = true;
            itsPos = itsTable->itsSet.begin();
        } else if (itsPos != itsTable->itsSet.end()) {
            ++itsPos;
        }
        return itsPos != itsTable->itsSet.end();
    }
    const T& key() const { return *itsPos; }
    void reset() { itsStarted = false; }

private:
    const RWTValHashTable<T>* itsTable;
    typename RWTValHashTable<T>::Set::const_iterator itsPos{};
    bool itsStarted = false;
};
