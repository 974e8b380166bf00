#pragma once

#include "modulon/framework/ContainerUtils.h"

#include <cstddef>

// The data array of one container attribute (pixel data, palette data, an ICC profile): a block of T whose
// length counts bytes, so that it holds ceil(length / sizeof(T)) values, and whether the container owns it.
//
// A block the container made itself (read by create, or copied by a copy or an assignment) is owned: it
// is released exactly once, by the destructor, by an assignment or when a setter replaces it. A block
// handed in through adopt stays the caller's: the container never releases it, so a caller may keep using
// it after the container is gone (the renderer hands over its thumbnail buffer and keeps it).
template <class T> class ContainerDataArray {
public:
    ContainerDataArray() : itsValues(nullptr), itsLength(0), itsOwned(false) {}
    // Own copies: the values that hold all length bytes (no block for length 0).
    ContainerDataArray(const ContainerDataArray& other)
        : itsValues(ContainerUtils::copyArray(other.itsValues, ValuesFor(other.itsLength))),
          itsLength(itsValues ? other.itsLength : 0), itsOwned(itsValues != nullptr) {}
    ContainerDataArray& operator=(const ContainerDataArray& other) {
        if (this != &other) {
            T* copy = ContainerUtils::copyArray(other.itsValues, ValuesFor(other.itsLength));
            release();
            itsValues = copy;
            itsLength = copy ? other.itsLength : 0;
            itsOwned = copy != nullptr;
        }
        return *this;
    }
    ~ContainerDataArray() { release(); }

    // Holds the caller's block (or null) with its length in bytes, without copying it; the caller keeps
    // it. The block already held changes nothing at all, whatever the length: false. Otherwise a block
    // the container owned is released, and true tells the caller to mark the attribute present and
    // report the change. A null block keeps length 0.
    bool adopt(T* values, unsigned length) {
        if (values == itsValues)
            return false;
        release();
        itsValues = values;
        itsLength = values ? length : 0;
        itsOwned = false;
        return true;
    }
    // Takes a block the container made (new[] of ValuesFor(length) values), which it then owns.
    void take(T* values, unsigned length) {
        release();
        itsValues = values;
        itsLength = values ? length : 0;
        itsOwned = values != nullptr;
    }
    // Stores one value below count(): true. Without a block, or at or beyond the count, nothing: false.
    bool put(unsigned index, T value) {
        if (!itsValues || index >= count())
            return false;
        itsValues[index] = value;
        return true;
    }
    // Value `index`; 0 without a block or at or beyond count().
    T at(unsigned index) const { return itsValues && index < count() ? itsValues[index] : T(); }
    // The block, lent; null when there is none.
    const T* data() const { return itsValues; }
    // The length in bytes.
    unsigned length() const { return itsLength; }
    // The whole values the length holds: length / sizeof(T), rounded down.
    unsigned count() const { return static_cast<unsigned>(itsLength / sizeof(T)); }
    // The values that hold all length bytes: length / sizeof(T), rounded up.
    unsigned values() const { return ValuesFor(itsLength); }
    // True when the container made the block and releases it.
    bool owned() const { return itsOwned; }

    static unsigned ValuesFor(unsigned length) {
        return static_cast<unsigned>((static_cast<size_t>(length) + sizeof(T) - 1) / sizeof(T));
    }

private:
    void release() {
        if (itsOwned)
            delete[] itsValues;
        itsValues = nullptr;
        itsLength = 0;
        itsOwned = false;
    }

    T* itsValues;
    unsigned itsLength;
    bool itsOwned;
};
