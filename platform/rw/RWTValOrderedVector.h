/*
 * Keeps values in index order in one contiguous std::vector that accessors, edits and searches
 * share. Checked access and removal by position pass through check(), which throws RWBoundsErr
 * before anything is touched. Searches for one value go through index(), and contains(), find()
 * and remove() act on the position or RW_NPOS it gives. Edits shift or reallocate storage by
 * std::vector's rules, so references, iterators and data() pointers should not be kept across
 * them.
 */
#pragma once

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWDefs.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// An ordered vector of values. Searches compare with T's operator==. operator[] and at() check the
// index and throw RWBoundsErr; operator() does not check.
template <class T> class RWTValOrderedVector {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    // The capacity is only reserved: a new vector has no entries, and index 0 is out of range
    // until something is added.
    explicit RWTValOrderedVector(size_t capacity = RWDEFAULT_CAPACITY) { itsItems.reserve(capacity); }
    RWTValOrderedVector(const RWTValOrderedVector&) = default;
    RWTValOrderedVector(RWTValOrderedVector&&) noexcept = default;
    RWTValOrderedVector& operator=(const RWTValOrderedVector&) = default;
    RWTValOrderedVector& operator=(RWTValOrderedVector&&) noexcept = default;

    size_t entries() const { return itsItems.size(); }
    size_t length() const { return itsItems.size(); }
    bool isEmpty() const { return itsItems.empty(); }
    size_t capacity() const { return itsItems.capacity(); }

    T& operator[](size_t i) { return itsItems[check(i)]; }
    const T& operator[](size_t i) const { return itsItems[check(i)]; }
    T& at(size_t i) { return itsItems[check(i)]; }
    const T& at(size_t i) const { return itsItems[check(i)]; }
    T& operator()(size_t i) { return itsItems[i]; }
    const T& operator()(size_t i) const { return itsItems[i]; }
    T& first() { return itsItems[check(0)]; }
    const T& first() const { return itsItems[check(0)]; }
    // On an empty vector size() - 1 wraps to the largest size_t, which check() rejects, so this
    // throws instead of reading before the start.
    T& last() { return itsItems[check(itsItems.size() - 1)]; }
    const T& last() const { return itsItems[check(itsItems.size() - 1)]; }

    void append(const T& a) { itsItems.push_back(a); }
    void append(T&& a) { itsItems.push_back(std::move(a)); }
    void insert(const T& a) { itsItems.push_back(a); }
    void insert(T&& a) { itsItems.push_back(std::move(a)); }
    // Shifts every existing entry up by one, so the cost grows with the length.
    void prepend(const T& a) { itsItems.insert(itsItems.begin(), a); }
    // Inserts before position i; i may be entries() (append).
    void insertAt(size_t i, const T& a) {
        // The bound is one looser than in check(): with 3 entries, i = 3 appends and i = 4 throws.
        if (i > itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        itsItems.insert(itsItems.begin() + static_cast<std::ptrdiff_t>(i), a);
    }

    // Scans from the front, so the lowest matching position wins; callers must test for RW_NPOS
    // before using the result as an index.
    size_t index(const T& a) const {
        for (size_t i = 0; i < itsItems.size(); ++i)
            if (itsItems[i] == a)
                return i;
        return RW_NPOS;
    }
    bool contains(const T& a) const { return index(a) != RW_NPOS; }
    // Copies the first entry equal to a into found; false when there is none.
    bool find(const T& a, T& found) const {
        size_t i = index(a);
        if (i == RW_NPOS)
            return false;
        found = itsItems[i];
        return true;
    }
    size_t occurrencesOf(const T& a) const {
        size_t n = 0;
        for (const T& x : itsItems)
            n += (x == a);
        return n;
    }

    // Removes the first entry equal to a; false when there is none.
    bool remove(const T& a) {
        size_t i = index(a);
        if (i == RW_NPOS)
            return false;
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    // Removes every entry equal to a; returns how many.
    size_t removeAll(const T& a) {
        size_t before = itsItems.size();
        // std::remove closes the kept entries up in their old order and erase cuts off the tail:
        // taking 2 out of 1, 2, 3, 2 leaves 1, 3 and returns 4 - 2 = 2.
        itsItems.erase(std::remove(itsItems.begin(), itsItems.end(), a), itsItems.end());
        return before - itsItems.size();
    }
    T removeAt(size_t i) {
        // check() runs before the move, so a bad index leaves the vector unchanged. The value is
        // moved out first because erase() overwrites or destroys its slot.
        T v = std::move(itsItems[check(i)]);
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return v;
    }
    T removeFirst() { return removeAt(0); }
    T removeLast() {
        T v = std::move(itsItems[check(itsItems.size() - 1)]);
        itsItems.pop_back();
        return v;
    }

    void clear() { itsItems.clear(); }
    // Reserves room for exactly n entries when n is not below entries() (it may shrink);
    // nothing happens for a smaller n.
    void resize(size_t n) {
        // This changes capacity, not entries(): a request below the entry count is ignored, so no
        // entry is dropped.
        if (n < itsItems.size() || n == itsItems.capacity())
            return;
        if (n > itsItems.capacity()) {
            itsItems.reserve(n);
        } else {
            // std::vector::reserve() does not shrink, so a lower capacity needs a new vector: with
            // 3 entries and capacity 64, resize(10) moves the 3 into storage reserved for 10 and
            // swaps it in.
            std::vector<T> smaller;
            smaller.reserve(n);
            for (T& x : itsItems)
                smaller.push_back(std::move(x));
            itsItems.swap(smaller);
        }
    }

    void apply(void (*fn)(T&, void*), void* data) {
        for (T& x : itsItems)
            fn(x, data);
    }

    const T* data() const { return itsItems.data(); }
    T* data() { return itsItems.data(); }
    iterator begin() { return itsItems.begin(); }
    iterator end() { return itsItems.end(); }
    const_iterator begin() const { return itsItems.begin(); }
    const_iterator end() const { return itsItems.end(); }
    // Hands out the member itself, not a copy, so changes made through it change this object.
    std::vector<T>& std() { return itsItems; }
    const std::vector<T>& std() const { return itsItems; }

    friend bool operator==(const RWTValOrderedVector& a, const RWTValOrderedVector& b) {
        return a.itsItems == b.itsItems;
    }
    friend bool operator!=(const RWTValOrderedVector& a, const RWTValOrderedVector& b) { return !(a == b); }

private:
    // Returns the index so that it can be used inside a subscript. On an empty vector every index
    // fails, 0 included.
    size_t check(size_t i) const {
        if (i >= itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        return i;
    }

    std::vector<T> itsItems;
};
