#pragma once

#include "modulon/framework/ImgFrmKey.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The image index of an image-indexed sequence: a chained hash table from image/frame keys to the
// items filed under them, each key's items in the order they were filed (an item filed twice under one
// key is listed twice). A key leaves the table with its last item. The table remembers the keys under
// which it filed each item and unfiles the item by those, whatever the item references by then, so no
// list keeps an item that was unfiled. It never owns the items.
//
// The bucket count is exact, as the sequences promise it: set by the constructor, clear and rehash,
// doubled by grow at most once per call, and doubled by reserve until the rule holds. Filing, unfiling and lookups cost the same whatever the
// number of keys; unfiling an item costs the number of its filings plus the lengths of its keys' lists.
template <class T> class ImageItemIndex {
public:
    explicit ImageItemIndex(size_t buckets) : itsBuckets(buckets ? buckets : 2, nullptr), itsKeys(0) {}
    ~ImageItemIndex() { destroyEntries(); }
    ImageItemIndex(const ImageItemIndex&) = delete;
    ImageItemIndex& operator=(const ImageItemIndex&) = delete;

    size_t buckets() const { return itsBuckets.size(); }
    // The number of keys.
    size_t entries() const { return itsKeys; }

    // Room for x items or keys: when the bucket count is below floor(1.25 x + 0.5) (in floating point,
    // its low 32 bits), the table takes twice as many buckets; once, however far below it is.
    void grow(unsigned x) {
        if (itsBuckets.size() < target(x))
            rehash(2 * itsBuckets.size());
    }

    // The same rule, doubling as often as it takes (one rehash): before filing a group of keys larger
    // than the table, so that chains stay short however many frames one image lists.
    void reserve(unsigned x) {
        const size_t wanted = target(x);
        size_t n = itsBuckets.size();
        while (n < wanted)
            n *= 2;
        if (n != itsBuckets.size())
            rehash(n);
    }

    // Exactly n buckets (2 for none).
    void rehash(size_t n) {
        std::vector<Entry*> buckets(n ? n : 2, nullptr);
        for (Entry* chain : itsBuckets) {
            while (chain) {
                Entry* next = chain->next;
                Entry*& head = buckets[chain->hash % buckets.size()];
                chain->next = head;
                head = chain;
                chain = next;
            }
        }
        itsBuckets.swap(buckets);
    }

    // Files the item under the key, after the items filed there before. When memory runs out the
    // table stays as it was.
    void file(T* item, const ImgFrmKey& key) {
        std::vector<Entry*>& filings = itsFilings[item];
        filings.push_back(nullptr);
        Entry* entry = lookUp(key);
        try {
            if (entry) {
                entry->items.push_back(item);
            } else {
                std::unique_ptr<Entry> made(new Entry(key));
                made->items.push_back(item);
                entry = made.release();
                Entry*& head = itsBuckets[entry->hash % itsBuckets.size()];
                entry->next = head;
                head = entry;
                ++itsKeys;
            }
        } catch (...) {
            filings.pop_back();
            throw;
        }
        filings.back() = entry;
    }

    // Takes the item out of the list of every key it was filed under (each filing once), and removes the
    // keys left without items. Nothing for an item that is not filed.
    void unfile(const T* item) {
        auto found = itsFilings.find(item);
        if (found == itsFilings.end())
            return;
        std::vector<Entry*>& filings = found->second;
        for (Entry* entry : filings)
            ++entry->pending;
        std::vector<Entry*> emptied;
        for (Entry* entry : filings) {
            if (entry->pending == 0)
                continue;
            // The first `pending` listings of the item go, in one pass; the others keep their order.
            std::vector<T*>& items = entry->items;
            size_t kept = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                if (entry->pending != 0 && items[i] == item)
                    --entry->pending;
                else
                    items[kept++] = items[i];
            }
            items.resize(kept);
            entry->pending = 0;
            if (items.empty())
                emptied.push_back(entry);
        }
        itsFilings.erase(found);
        for (Entry* entry : emptied)
            remove(entry);
    }

    // No key and no filing any more; n buckets.
    void clear(size_t n) {
        destroyEntries();
        itsFilings.clear();
        itsBuckets.assign(n ? n : 2, nullptr);
        itsKeys = 0;
    }

    // The items filed under the key, in filing order, or null when none are.
    const std::vector<T*>* find(const ImgFrmKey& key) const {
        const Entry* entry = lookUp(key);
        return entry ? &entry->items : nullptr;
    }

private:
    struct Entry {
        explicit Entry(const ImgFrmKey& k) : key(k), hash(k.hash()), next(nullptr), pending(0) {}
        ImgFrmKey key;
        unsigned hash;
        Entry* next;
        std::vector<T*> items;
        // Listings still to remove while an item is unfiled.
        unsigned pending;
    };

    // floor(1.25 x + 0.5), computed in floating point, its low 32 bits.
    static std::uint32_t target(unsigned x) {
        const double wanted = std::floor(1.25 * static_cast<double>(x) + 0.5);
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(wanted));
    }

    Entry* lookUp(const ImgFrmKey& key) const {
        const unsigned hash = key.hash();
        for (Entry* entry = itsBuckets[hash % itsBuckets.size()]; entry; entry = entry->next)
            if (entry->hash == hash && entry->key == key)
                return entry;
        return nullptr;
    }

    void remove(Entry* doomed) {
        for (Entry** link = &itsBuckets[doomed->hash % itsBuckets.size()]; *link; link = &(*link)->next) {
            if (*link == doomed) {
                *link = doomed->next;
                delete doomed;
                --itsKeys;
                return;
            }
        }
    }

    void destroyEntries() {
        for (Entry*& chain : itsBuckets) {
            while (chain) {
                Entry* next = chain->next;
                delete chain;
                chain = next;
            }
        }
    }

    std::vector<Entry*> itsBuckets;
    size_t itsKeys;
    // The keys each filed item is listed under, once per filing.
    std::unordered_map<const T*, std::vector<Entry*>> itsFilings;
};
