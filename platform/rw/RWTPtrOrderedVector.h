#pragma once

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <vector>

// An ordered vector of pointers. The vector never owns its pointees, except that clearAndDestroy()
// deletes them. Searches by value (index, contains, find, remove, occurrencesOf) compare the
// pointees with T's operator==; the ...Reference forms compare the pointers themselves.
// operator[] and at() check the index and throw RWBoundsErr; operator() does not check.
template <class T> class RWTPtrOrderedVector {
public:
    using value_type = T*;
    using iterator = typename std::vector<T*>::iterator;
    using const_iterator = typename std::vector<T*>::const_iterator;

    explicit RWTPtrOrderedVector(size_t capacity = RWDEFAULT_CAPACITY) { itsItems.reserve(capacity); }
    RWTPtrOrderedVector(const RWTPtrOrderedVector&) = default;
    RWTPtrOrderedVector(RWTPtrOrderedVector&&) noexcept = default;
    RWTPtrOrderedVector& operator=(const RWTPtrOrderedVector&) = default;
    RWTPtrOrderedVector& operator=(RWTPtrOrderedVector&&) noexcept = default;

    size_t entries() const { return itsItems.size(); }
    size_t length() const { return itsItems.size(); }
    bool isEmpty() const { return itsItems.empty(); }
    size_t capacity() const { return itsItems.capacity(); }

    T*& operator[](size_t i) { return itsItems[check(i)]; }
    T* const& operator[](size_t i) const { return itsItems[check(i)]; }
    T*& at(size_t i) { return itsItems[check(i)]; }
    T* const& at(size_t i) const { return itsItems[check(i)]; }
    T*& operator()(size_t i) { return itsItems[i]; }
    T* const& operator()(size_t i) const { return itsItems[i]; }
    T* first() const { return itsItems[check(0)]; }
    T* last() const { return itsItems[check(itsItems.size() - 1)]; }

    void append(T* a) { itsItems.push_back(a); }
    void insert(T* a) { itsItems.push_back(a); }
    void prepend(T* a) { itsItems.insert(itsItems.begin(), a); }
    // Inserts before position i; i may be entries() (append).
    void insertAt(size_t i, T* a) {
        if (i > itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        itsItems.insert(itsItems.begin() + static_cast<std::ptrdiff_t>(i), a);
    }

    // Position of the first entry whose pointee equals *a, or RW_NPOS.
    size_t index(const T* a) const {
        for (size_t i = 0; i < itsItems.size(); ++i)
            if (*itsItems[i] == *a)
                return i;
        return RW_NPOS;
    }
    // Position of the first entry that is the pointer a itself, or RW_NPOS.
    size_t indexReference(const T* a) const {
        for (size_t i = 0; i < itsItems.size(); ++i)
            if (itsItems[i] == a)
                return i;
        return RW_NPOS;
    }
    bool contains(const T* a) const { return index(a) != RW_NPOS; }
    bool containsReference(const T* a) const { return indexReference(a) != RW_NPOS; }
    // The first entry whose pointee equals *a, or null.
    T* find(const T* a) const {
        size_t i = index(a);
        return i == RW_NPOS ? nullptr : itsItems[i];
    }
    size_t occurrencesOf(const T* a) const {
        size_t n = 0;
        for (T* p : itsItems)
            n += (*p == *a);
        return n;
    }
    size_t occurrencesOfReference(const T* a) const {
        size_t n = 0;
        for (T* p : itsItems)
            n += (p == a);
        return n;
    }

    // Removes the first entry whose pointee equals *a and returns it (null when there is none).
    T* remove(const T* a) { return removeIfFound(index(a)); }
    // Removes the first entry that is the pointer a itself and returns it (null when there is none).
    T* removeReference(const T* a) { return removeIfFound(indexReference(a)); }
    // Removes every entry whose pointee equals *a; returns how many.
    size_t removeAll(const T* a) {
        size_t before = itsItems.size();
        size_t out = 0;
        for (size_t i = 0; i < before; ++i)
            if (!(*itsItems[i] == *a))
                itsItems[out++] = itsItems[i];
        itsItems.resize(out);
        return before - out;
    }
    T* removeAt(size_t i) {
        T* p = itsItems[check(i)];
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }
    T* removeFirst() { return removeAt(0); }
    T* removeLast() {
        T* p = itsItems[check(itsItems.size() - 1)];
        itsItems.pop_back();
        return p;
    }

    void clear() { itsItems.clear(); }
    // Deletes every pointee, then empties the vector.
    void clearAndDestroy() {
        std::vector<T*> doomed;
        doomed.swap(itsItems);
        itsItems.reserve(doomed.capacity());
        for (T* p : doomed)
            delete p;
    }
    // Reserves room for exactly n entries when n is not below entries() (it may shrink);
    // nothing happens for a smaller n.
    void resize(size_t n) {
        if (n < itsItems.size() || n == itsItems.capacity())
            return;
        if (n > itsItems.capacity()) {
            itsItems.reserve(n);
        } else {
            std::vector<T*> smaller;
            smaller.reserve(n);
            smaller.assign(itsItems.begin(), itsItems.end());
            itsItems.swap(smaller);
        }
    }

    void apply(void (*fn)(T*, void*), void* data) const {
        for (T* p : itsItems)
            fn(p, data);
    }

    T* const* data() const { return itsItems.data(); }
    iterator begin() { return itsItems.begin(); }
    iterator end() { return itsItems.end(); }
    const_iterator begin() const { return itsItems.begin(); }
    const_iterator end() const { return itsItems.end(); }
    std::vector<T*>& std() { return itsItems; }
    const std::vector<T*>& std() const { return itsItems; }

private:
    size_t check(size_t i) const {
        if (i >= itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        return i;
    }
    T* removeIfFound(size_t i) {
        if (i == RW_NPOS)
            return nullptr;
        T* p = itsItems[i];
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }

    std::vector<T*> itsItems;
};
