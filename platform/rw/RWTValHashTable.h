#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <unordered_set>

template <class T> class RWTValHashTableIterator;

// A hash table of values that may hold equal values more than once (a multiset), hashed by a
// caller's function and compared by T's operator==. The bucket count is a sizing hint.
template <class T> class RWTValHashTable {
public:
    using HashFunction = unsigned (*)(const T&);

    explicit RWTValHashTable(HashFunction hash, size_t buckets = RWDEFAULT_BUCKETS)
        : itsBuckets(buckets ? buckets : 1), itsSet(itsBuckets, Hasher{hash}) {}

    size_t entries() const { return itsSet.size(); }
    bool isEmpty() const { return itsSet.empty(); }
    size_t buckets() const { return itsBuckets; }

    void insert(const T& a) { itsSet.insert(a); }
    bool contains(const T& a) const { return itsSet.find(a) != itsSet.end(); }
    size_t occurrencesOf(const T& a) const { return itsSet.count(a); }
    // Copies a stored value equal to a into found; false when there is none.
    bool find(const T& a, T& found) const {
        auto it = itsSet.find(a);
        if (it == itsSet.end())
            return false;
        found = *it;
        return true;
    }
    // Removes one occurrence of a; false when there is none.
    bool remove(const T& a) {
        auto it = itsSet.find(a);
        if (it == itsSet.end())
            return false;
        itsSet.erase(it);
        return true;
    }
    // Removes every occurrence of a; returns how many.
    size_t removeAll(const T& a) { return itsSet.erase(a); }

    void clear() { itsSet.clear(); }
    void resize(size_t buckets) {
        itsBuckets = buckets ? buckets : 1;
        itsSet.rehash(itsBuckets);
    }

    void apply(void (*fn)(const T&, void*), void* data) const {
        for (const T& x : itsSet)
            fn(x, data);
    }

private:
    friend class RWTValHashTableIterator<T>;

    struct Hasher {
        HashFunction fn;
        size_t operator()(const T& a) const { return fn(a); }
    };
    using Set = std::unordered_multiset<T, Hasher>;

    size_t itsBuckets;
    Set itsSet;
};
