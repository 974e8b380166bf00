#pragma once

#include "platform/rw/RWTValHashDictionary.h"

// Walks a value hash dictionary in no particular order: operator() moves to the next entry and
// returns false past the last; key() and value() read the current entry (call them only after
// operator() returned true). Changing the dictionary invalidates the iterator.
template <class K, class V> class RWTValHashDictionaryIterator {
public:
    explicit RWTValHashDictionaryIterator(RWTValHashDictionary<K, V>& d) : itsDict(&d) {}

    bool operator()() {
        if (!itsStarted) {
            itsStarted = true;
            itsPos = itsDict->itsMap.begin();
        } else if (itsPos != itsDict->itsMap.end()) {
            ++itsPos;
        }
        return itsPos != itsDict->itsMap.end();
    }
    const K& key() const { return itsPos->first; }
    V& value() const { return itsPos->second; }
    void reset() { itsStarted = false; }

private:
    RWTValHashDictionary<K, V>* itsDict;
    typename RWTValHashDictionary<K, V>::Map::iterator itsPos{};
    bool itsStarted = false;
};
