#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V> class RWTPtrHashDictionaryIterator;

// A hash dictionary of key pointers to value pointers, hashed by a caller's function of the key and
// compared by the keys' operator== (*a == *b). Each key is present at most once. The dictionary owns
// nothing, except that clearAndDestroy() deletes every key and value; remove hands the stored key
// back so that the caller can delete it. The bucket count is a sizing hint: the table grows as
// needed; buckets() reports the count last asked for. The buckets are made with the first entry, so
// that an empty dictionary (most of them: every data set and container holds one) costs no memory.
template <class K, class V> class RWTPtrHashDictionary {
public:
    using HashFunction = unsigned (*)(const K&);

    explicit RWTPtrHashDictionary(HashFunction hash, size_t buckets = RWDEFAULT_BUCKETS)
        : itsBuckets(buckets ? buckets : 1), itsMap(0, Hasher{hash}, Equal{}) {}
    RWTPtrHashDictionary(const RWTPtrHashDictionary&) = default;
    RWTPtrHashDictionary& operator=(const RWTPtrHashDictionary&) = default;

    size_t entries() const { return itsMap.size(); }
    bool isEmpty() const { return itsMap.empty(); }
    size_t buckets() const { return itsBuckets; }
    HashFunction hashFunction() const { return itsMap.hash_function().fn; }

    // Stores the pair and returns true. When an equal key is already stored, that key stays, its
    // value becomes `value` and false is returned: the caller keeps `key` and the old value.
    bool insertKeyAndValue(K* key, V* value) {
        if (itsMap.bucket_count() < itsBuckets)
            itsMap.rehash(itsBuckets);
        auto r = itsMap.try_emplace(key, value);
        if (!r.second)
            r.first->second = value;
        return r.second;
    }

    // The stored key equal to *key, or null.
    K* find(const K* key) const {
        auto it = itsMap.find(const_cast<K*>(key));
        return it == itsMap.end() ? nullptr : it->first;
    }
    // The value stored under *key, or null.
    V* findValue(const K* key) const {
        auto it = itsMap.find(const_cast<K*>(key));
        return it == itsMap.end() ? nullptr : it->second;
    }
    // The stored key equal to *key (null when absent); its value goes to `value` (null when absent).
    K* findKeyAndValue(const K* key, V*& value) const {
        auto it = itsMap.find(const_cast<K*>(key));
        if (it == itsMap.end()) {
            value = nullptr;
            return nullptr;
        }
        value = it->second;
        return it->first;
    }
    bool contains(const K* key) const { return itsMap.find(const_cast<K*>(key)) != itsMap.end(); }

    // Removes the entry of *key and returns the stored key (null when absent); the value is dropped.
    K* remove(const K* key) {
        V* ignored;
        return removeKeyAndValue(key, ignored);
    }
    // Removes the entry of *key; returns the stored key and puts the value in `value` (both null
    // when absent).
    K* removeKeyAndValue(const K* key, V*& value) {
        auto it = itsMap.find(const_cast<K*>(key));
        if (it == itsMap.end()) {
            value = nullptr;
            return nullptr;
        }
        K* k = it->first;
        value = it->second;
        itsMap.erase(it);
        return k;
    }

    void clear() { itsMap.clear(); }
    // Deletes every key and every value, then empties the dictionary.
    void clearAndDestroy() {
        std::vector<std::pair<K*, V*>> doomed(itsMap.begin(), itsMap.end());
        itsMap.clear();
        for (auto& kv : doomed) {
            delete kv.first;
            delete kv.second;
        }
    }
    void resize(size_t buckets) {
        itsBuckets = buckets ? buckets : 1;
        // A table that has no buckets yet makes them with its first entry.
        if (itsMap.bucket_count() > 1)
            itsMap.rehash(itsBuckets);
    }

    void applyToKeyAndValue(void (*fn)(K*, V*&, void*), void* data) {
        for (auto& kv : itsMap)
            fn(kv.first, kv.second, data);
    }

private:
    friend class RWTPtrHashDictionaryIterator<K, V>;

    struct Hasher {
        HashFunction fn;
        size_t operator()(const K* k) const { return fn(*k); }
    };
    struct Equal {
        bool operator()(const K* a, const K* b) const { return a == b || *a == *b; }
    };
    using Map = std::unordered_map<K*, V*, Hasher, Equal>;

    size_t itsBuckets;
    Map itsMap;
};
