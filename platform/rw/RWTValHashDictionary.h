#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <unordered_map>

template <class K, class V> class RWTValHashDictionaryIterator;

// A hash dictionary of key values to values, hashed by a caller's function of the key and compared
// by K's operator==. Each key is present at most once. The bucket count is a sizing hint.
template <class K, class V> class RWTValHashDictionary {
public:
    using HashFunction = unsigned (*)(const K&);

    explicit RWTValHashDictionary(HashFunction hash, size_t buckets = RWDEFAULT_BUCKETS)
        : itsBuckets(buckets ? buckets : 1), itsMap(itsBuckets, Hasher{hash}) {}

    size_t entries() const { return itsMap.size(); }
    bool isEmpty() const { return itsMap.empty(); }
    size_t buckets() const { return itsBuckets; }

    // Stores the pair and returns true; an equal key already stored keeps its key and takes the new
    // value, and false is returned.
    bool insertKeyAndValue(const K& key, const V& value) {
        auto r = itsMap.try_emplace(key, value);
        if (!r.second)
            r.first->second = value;
        return r.second;
    }
    // The value stored under key, made when absent.
    V& operator[](const K& key) { return itsMap[key]; }

    bool contains(const K& key) const { return itsMap.find(key) != itsMap.end(); }
    // Copies the value of key into `value`; false when absent.
    bool findValue(const K& key, V& value) const {
        auto it = itsMap.find(key);
        if (it == itsMap.end())
            return false;
        value = it->second;
        return true;
    }
    // Copies the stored key and its value; false when absent.
    bool findKeyAndValue(const K& key, K& storedKey, V& value) const {
        auto it = itsMap.find(key);
        if (it == itsMap.end())
            return false;
        storedKey = it->first;
        value = it->second;
        return true;
    }
    // Removes the entry of key; false when absent.
    bool remove(const K& key) { return itsMap.erase(key) != 0; }

    void clear() { itsMap.clear(); }
    void resize(size_t buckets) {
        itsBuckets = buckets ? buckets : 1;
        itsMap.rehash(itsBuckets);
    }

private:
    friend class RWTValHashDictionaryIterator<K, V>;

    struct Hasher {
        HashFunction fn;
        size_t operator()(const K& k) const { return fn(k); }
    };
    using Map = std::unordered_map<K, V, Hasher>;

    size_t itsBuckets;
    Map itsMap;
};
