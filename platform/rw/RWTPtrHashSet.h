#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

template <class T> class RWTPtrHashSetIterator;

// A hash set of pointers, hashed by a caller's function of the pointee and compared by the
// pointees' operator==; each value at most once. The set owns nothing, except that
// clearAndDestroy() deletes the pointees; remove hands the stored pointer back.
template <class T> class RWTPtrHashSet {
public:
    using HashFunction = unsigned (*)(const T&);

    explicit RWTPtrHashSet(HashFunction hash, size_t buckets = RWDEFAULT_BUCKETS)
        : itsBuckets(buckets ? buckets : 1), itsSet(itsBuckets, Hasher{hash}, Equal{}) {}

    size_t entries() const { return itsSet.size(); }
    bool isEmpty() const { return itsSet.empty(); }
    size_t buckets() const { return itsBuckets; }

    // Adds a; false (and nothing changes, the caller keeps a) when an equal value is already there.
    bool insert(T* a) { return itsSet.insert(a).second; }
    bool contains(const T* a) const { return itsSet.find(const_cast<T*>(a)) != itsSet.end(); }
    // The stored pointer equal to *a, or null.
    T* find(const T* a) const {
        auto it = itsSet.find(const_cast<T*>(a));
        return it == itsSet.end() ? nullptr : *it;
    }
    // Removes the value equal to *a and returns the stored pointer (null when absent).
    T* remove(const T* a) {
        auto it = itsSet.find(const_cast<T*>(a));
        if (it == itsSet.end())
            return nullptr;
        T* p = *it;
        itsSet.erase(it);
        return p;
    }

    void clear() { itsSet.clear(); }
    void clearAndDestroy() {
        std::vector<T*> doomed(itsSet.begin(), itsSet.end());
        itsSet.clear();
        for (T* p : doomed)
            delete p;
    }
    void resize(size_t buckets) {
        itsBuckets = buckets ? buckets : 1;
        itsSet.rehash(itsBuckets);
    }

    void apply(void (*fn)(T*, void*), void* data) const {
        for (T* p : itsSet)
            fn(p, data);
    }

private:
    friend class RWTPtrHashSetIterator<T>;

    struct Hasher {
        HashFunction fn;
        size_t operator()(const T* a) const { return fn(*a); }
    };
    struct Equal {
        bool operator()(const T* a, const T* b) const { return a == b || *a == *b; }
    };
    using Set = std::unordered_set<T*, Hasher, Equal>;

    size_t itsBuckets;
    Set itsSet;
};
