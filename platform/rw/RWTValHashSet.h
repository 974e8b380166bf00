#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <unordered_set>

template <class T> class RWTValHashSetIterator;

// A hash set of values (each value at most once), hashed by a caller's function and compared by
// T's operator==. The bucket count is a sizing hint.
template <class T> class RWTValHashSet {
public:
    using HashFunction = unsigned (*)(const T&);

    explicit RWTValHashSet(HashFunction hash, size_t buckets = RWDEFAULT_BUCKETS)
        : itsBuckets(buckets ? buckets : 1), itsSet(itsBuckets, Hasher{hash}) {}

    size_t entries() const { return itsSet.size(); }
    bool isEmpty() const { return itsSet.empty(); }
    size_t buckets() const { return itsBuckets; }

    // Adds a; false (and nothing changes) when an equal value is already in the set.
    bool insert(const T& a) { return itsSet.insert(a).second; }
    bool contains(const T& a) const { return itsSet.find(a) != itsSet.end(); }
    bool find(const T& a, T& found) const {
        auto it = itsSet.find(a);
        if (it == itsSet.end())
            return false;
        found = *it;
        return true;
    }
    bool remove(const T& a) { return itsSet.erase(a) != 0; }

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
    friend class RWTValHashSetIterator<T>;

    struct Hasher {
        HashFunction fn;
        size_t operator()(const T& a) const { return fn(a); }
    };
    using Set = std::unordered_set<T, Hasher>;

    size_t itsBuckets;
    Set itsSet;
};
