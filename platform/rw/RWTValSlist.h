/*
 * Holds a sequence in a std::deque, so adding or taking at either end moves no other entry, while
 * edits in the middle do. Indexed access and the removals that return a value pass through check()
 * and throw RWBoundsErr before changing anything. Searches by value report absence with RW_NPOS,
 * false or 0 instead of throwing.
 */
#pragma once

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWDefs.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <utility>

// A list of values with cheap work at both ends; searches compare with T's operator==.
template <class T> class RWTValSlist {
public:
    using value_type = T;
    using iterator = typename std::deque<T>::iterator;
    using const_iterator = typename std::deque<T>::const_iterator;

    size_t entries() const { return itsItems.size(); }
    bool isEmpty() const { return itsItems.empty(); }

    void append(const T& a) { itsItems.push_back(a); }
    void insert(const T& a) { itsItems.push_back(a); }
    void prepend(const T& a) { itsItems.push_front(a); }
    // Inserts before position i; i equal to entries() appends, and a larger i throws with the list
    // unchanged.
    void insertAt(size_t i, const T& a) {
        if (i > itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        itsItems.insert(itsItems.begin() + static_cast<std::ptrdiff_t>(i), a);
    }

    T& operator[](size_t i) { return itsItems[check(i)]; }
    const T& operator[](size_t i) const { return itsItems[check(i)]; }
    T& at(size_t i) { return itsItems[check(i)]; }
    const T& at(size_t i) const { return itsItems[check(i)]; }
    const T& first() const { return itsItems[check(0)]; }
    // For an empty list the subtraction wraps to the largest size_t, which check() turns into a
    // throw.
    const T& last() const { return itsItems[check(itsItems.size() - 1)]; }

    // Removes and returns the first entry; throws RWBoundsErr when the list is empty.
    T get() { return removeFirst(); }
    T removeFirst() {
        // The value is moved out before pop_front() destroys its slot, and check(0) stops an empty
        // list from reaching either step.
        T v = std::move(itsItems[check(0)]);
        itsItems.pop_front();
        return v;
    }
    T removeLast() {
        T v = std::move(itsItems[check(itsItems.size() - 1)]);
        itsItems.pop_back();
        return v;
    }
    T removeAt(size_t i) {
        T v = std::move(itsItems[check(i)]);
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return v;
    }

    size_t index(const T& a) const {
        for (size_t i = 0; i < itsItems.size(); ++i)
            if (itsItems[i] == a)
                return i;
        return RW_NPOS;
    }
    bool contains(const T& a) const { return index(a) != RW_NPOS; }
    size_t occurrencesOf(const T& a) const {
        return static_cast<size_t>(std::count(itsItems.begin(), itsItems.end(), a));
    }
    // Removes just the first entry equal to a; later equal ones stay.
    bool remove(const T& a) {
        size_t i = index(a);
        if (i == RW_NPOS)
            return false;
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    size_t removeAll(const T& a) {
        // The size is taken first because the number removed is the difference: 5 entries cut to 3
        // give 2, and no match gives 0.
        size_t before = itsItems.size();
        itsItems.erase(std::remove(itsItems.begin(), itsItems.end(), a), itsItems.end());
        return before - itsItems.size();
    }

    void clear() { itsItems.clear(); }

    iterator begin() { return itsItems.begin(); }
    iterator end() { return itsItems.end(); }
    const_iterator begin() const { return itsItems.begin(); }
    const_iterator end() const { return itsItems.end(); }

private:
    // Passes a valid index through unchanged; valid means 0 to entries() - 1.
    size_t check(size_t i) const {
        if (i >= itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        return i;
    }

    std::deque<T> itsItems;
};
