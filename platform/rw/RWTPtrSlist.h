#pragma once

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <deque>

// A list of pointers with cheap work at both ends. Searches by value compare the pointees with T's
// operator==. The list owns nothing, except that clearAndDestroy() deletes the pointees.
template <class T> class RWTPtrSlist {
public:
    using value_type = T*;
    using iterator = typename std::deque<T*>::iterator;
    using const_iterator = typename std::deque<T*>::const_iterator;

    size_t entries() const { return itsItems.size(); }
    bool isEmpty() const { return itsItems.empty(); }

    void append(T* a) { itsItems.push_back(a); }
    void insert(T* a) { itsItems.push_back(a); }
    void prepend(T* a) { itsItems.push_front(a); }
    void insertAt(size_t i, T* a) {
        if (i > itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        itsItems.insert(itsItems.begin() + static_cast<std::ptrdiff_t>(i), a);
    }

    T* operator[](size_t i) const { return itsItems[check(i)]; }
    T* at(size_t i) const { return itsItems[check(i)]; }
    T* first() const { return itsItems[check(0)]; }
    T* last() const { return itsItems[check(itsItems.size() - 1)]; }

    // Removes and returns the first entry; null when the list is empty.
    T* get() {
        if (itsItems.empty())
            return nullptr;
        T* p = itsItems.front();
        itsItems.pop_front();
        return p;
    }
    T* removeFirst() {
        T* p = itsItems[check(0)];
        itsItems.pop_front();
        return p;
    }
    T* removeLast() {
        T* p = itsItems[check(itsItems.size() - 1)];
        itsItems.pop_back();
        return p;
    }
    T* removeAt(size_t i) {
        T* p = itsItems[check(i)];
        itsItems.erase(itsItems.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }

    size_t index(const T* a) const {
        for (size_t i = 0; i < itsItems.size(); ++i)
            if (*itsItems[i] == *a)
                return i;
        return RW_NPOS;
    }
    bool contains(const T* a) const { return index(a) != RW_NPOS; }
    bool containsReference(const T* a) const {
        for (T* p : itsItems)
            if (p == a)
                return true;
        return false;
    }
    T* find(const T* a) const {
        size_t i = index(a);
        return i == RW_NPOS ? nullptr : itsItems[i];
    }
    // Removes the first entry whose pointee equals *a and returns it (null when there is none).
    T* remove(const T* a) {
        size_t i = index(a);
        return i == RW_NPOS ? nullptr : removeAt(i);
    }
    // Removes the first entry that is the pointer a itself and returns it (null when there is none).
    T* removeReference(const T* a) {
        for (size_t i = 0; i < itsItems.size(); ++i)
            if (itsItems[i] == a)
                return removeAt(i);
        return nullptr;
    }

    void clear() { itsItems.clear(); }
    void clearAndDestroy() {
        std::deque<T*> doomed;
        doomed.swap(itsItems);
        for (T* p : doomed)
            delete p;
    }

    void apply(void (*fn)(T*, void*), void* data) const {
        for (T* p : itsItems)
            fn(p, data);
    }

    iterator begin() { return itsItems.begin(); }
    iterator end() { return itsItems.end(); }
    const_iterator begin() const { return itsItems.begin(); }
    const_iterator end() const { return itsItems.end(); }

private:
    size_t check(size_t i) const {
        if (i >= itsItems.size())
            RWBoundsErr::throwIndex(i, itsItems.size());
        return i;
    }

    std::deque<T*> itsItems;
};
