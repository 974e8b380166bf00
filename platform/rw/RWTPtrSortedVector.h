#pragma once

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWDefs.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

// A vector of pointers kept in ascending order of their pointees (Less on the pointees, T's
// operator< by default). A new entry goes after the entries equal to it, so equal entries stay in
// insertion order. Searches are binary: "equal" means neither orders before the other. The vector
// never owns its pointees, except that clearAndDestroy() deletes them. Copies copy the pointers.
template <class T, class Less = std::less<T>> class RWTPtrSortedVector {
public:
    using value_type = T*;
    using const_iterator = typename std::vector<T*>::const_iterator;

    explicit RWTPtrSortedVector(size_t capacity = RWDEFAULT_CAPACITY) { itsItems.reserve(capacity); }
    RWTPtrSortedVector(const RWTPtrSortedVector&) = default;
    RWTPtrSortedVector(RWTPtrSortedVector&&) noexcept = default;
    RWTPtrSortedVector& operator=(const RWTPtrSortedVector&) = default;
    RWTPtrSortedVector& operator=(RWTPtrSortedVector&&) noexcept = default;

    size_t entries() const { return itsItems.size(); }
    size_t length() const { return itsItems.size(); }
    bool isEmpty() const { return itsItems.empty(); }
    size_t capacity() const { return itsItems.capacity(); }

    T* operator[](size_t i) const { return itsItems[check(i)]; }
    T* at(size_t i) const { return itsItems[check(i)]; }
    T* operator()(size_t i) const { return itsItems[i]; }
    T* first() const { return itsItems[check(0)]; }
    T* last() const { return itsItems[check(itsItems.size() - 1)]; }

    // Inserts after every entry equal to *a; returns the position it took.
    size_t insert(T* a) {
        size_t i = upperBound(a);
        itsItems.insert(itsItems.begin() + static_cast<std::ptrdiff_t>(i), a);
        return i;
    }

    // Position of the first entry not ordered before *a (entries() when there is none).
    size_t lowerBound(const T* a) const {
        auto it = std::lower_bound(itsItems.begin(), itsItems.end(), a,
                                   [](const T* x, const T* y) { return Less()(*x, *y); });
        return static_cast<size_t>(it - itsItems.begin());
    }
    // Position after the last entry not ordered after *a.
    size_t upperBound(const T* a) const {
        auto it = std::upper_bound(itsItems.begin(), itsItems.end(), a,
                                   [](const T* x, const T* y) { return Less()(*x, *y); });
        return static_cast<size_t>(it - itsItems.begin());
    }
    // Position of the first entry equal to *a, or RW_NPOS.
    size_t index(const T* a) const {
        size_t i = lowerBound(a);
        return i < itsItems.size() && !Less()(*a, *itsItems[i]) ? i : RW_NPOS;
    }
    bool contains(const T* a) const { return index(a) != RW_NPOS; }
    T* find(const T* a) const {
        size_t i = index(a);
        return i == RW_NPOS ? nullptr : itsItems[i];
    }
    size_t occurrencesOf(const T* a) const { return upperBound(a) - lowerBound(a); }

    // Removes the first entry equal to *a and returns it (null when there is none).
    T* remove(const T* a) {
        size_t i = index(a);
        return i == RW_NPOS ? nullptr : erase(i);
    }
    // Removes the entry that is the pointer a itself and returns it (null when there is none).
    T* removeReference(const T* a) {
        for (size_t i = lowerBound(a), n = upperBound(a); i < n; ++i)
            if (itsItems[i] == a)
                return erase(i);
        return nullptr;
    }
    // Removes every entry equal to *a; returns how many.
    size_t removeAll(const T* a) {
        size_t b = lowerBound(a), e = upperBound(a);
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(b),
                       itsItems.begin() + static_cast<std::ptrdiff_t>(e));
        return e - b;
    }
    T* removeAt(size_t i) { return erase(check(i)); }
    T* removeFirst() { return erase(check(0)); }
    T* removeLast() { return erase(check(itsItems.size() - 1)); }

    void clear() { itsItems.clear(); }
    // Deletes every pointee, then empties the vector.
    void clearAndDestroy() {
        std::vector<T*> doomed;
        doomed.swap(itsItems);
        itsItems.reserve(doomed.capacity());
        for (T* p : doomed)
            delete p;
    }
    // Reserves room for n entries when n is not below entries().
    void resize(size_t n) {
        if (n >= itsItems.size())
            itsItems.reserve(n);
    }

    void apply(void (*fn)(T*, void*), void* data) const {
        for (T* p : itsItems)
            fn(p, data);
    }

    const_iterator begin() const { return itsItems.begin(); }
    const_iterator end() const { return itsItems.end(); }
    const std::vector<T*>& std() const { return itsItems; }

private:
    size_t check(size_t i) const {
        if (i >= itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        return i;
    }
    T* erase(size_t i) {
        T* p = itsItems[i];
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }

    std::vector<T*> itsItems;
};
