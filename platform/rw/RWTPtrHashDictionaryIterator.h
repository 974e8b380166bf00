#pragma once

#include "platform/rw/RWTPtrHashDictionary.h"

// Walks a pointer hash dictionary in no particular order: operator() moves to the next entry and
// returns false past the last; key() and value() read the current entry. Changing the dictionary
// other than through remove() invalidates the iterator.
template <class K, class V> class RWTPtrHashDictionaryIterator {
public:
    explicit RWTPtrHashDictionaryIterator(RWTPtrHashDictionary<K, V>& d) : itsDict(&d) {}

    bool operator()() {
        if (!itsStarted) {
            itsStarted = true;
            itsPos = itsDict->itsMap.begin();
        } else if (itsSkipNext) {
            itsSkipNext = false;  // remove() already moved to the next entry
        } else if (itsPos != itsDict->itsMap.end()) {
            ++itsPos;
        }
        return itsPos != itsDict->itsMap.end();
    }
    K* key() const { return valid() ? itsPos->first : nullptr; }
    V* value() const { return valid() ? itsPos->second : nullptr; }
    // Removes the current entry (the next operator() moves to the entry after it); returns its key.
    K* remove() {
        if (!valid())
            return nullptr;
        K* k = itsPos->first;
        itsPos = itsDict->itsMap.erase(itsPos);
        itsSkipNext = true;
        return k;
    }
    void reset() {
        itsStarted = false;
        itsSkipNext = false;
    }
    RWTPtrHashDictionary<K, V>* container() const { return itsDict; }

private:
    bool valid() const { return itsStarted && !itsSkipNext && itsPos != itsDict->itsMap.end(); }

    RWTPtrHashDictionary<K, V>* itsDict;
    typename RWTPtrHashDictionary<K, V>::Map::iterator itsPos{};
    bool itsStarted = false;
    bool itsSkipNext = false;
};
