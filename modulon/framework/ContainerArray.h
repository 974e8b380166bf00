#pragma once

#include "modulon/framework/ContainerUtils.h"

#include <utility>

// The value array of one container attribute: a block allocated with new[] that the container owns,
// or none, and the number of values in it. Copies are deep (ContainerUtils::copyArray: no block for
// no values); every block is released exactly once, by the destructor or when it is replaced.
// The accessors of a generated container are one call each: adopt for the whole-array setter, put for
// the one-value setter, at for the one-value getter.
template <class T> class ContainerArray {
public:
    ContainerArray() : itsValues(nullptr), itsCount(0) {}
    ContainerArray(const ContainerArray& other)
        : itsValues(ContainerUtils::copyArray(other.itsValues, other.itsCount)), itsCount(itsValues ? other.itsCount : 0) {}
    ContainerArray& operator=(const ContainerArray& other) {
        if (this != &other) {
            T* copy = ContainerUtils::copyArray(other.itsValues, other.itsCount);
            delete[] itsValues;
            itsValues = copy;
            itsCount = copy ? other.itsCount : 0;
        }
        return *this;
    }
    ~ContainerArray() { delete[] itsValues; }

    // Takes the caller's block (made with new[], or null) with its count. The block already held changes
    // nothing at all, whatever the count: false. Otherwise the old block is released and true tells the
    // caller to mark the attribute present and report the change. A null block keeps count 0.
    bool adopt(T* values, unsigned count) {
        if (values == itsValues)
            return false;
        delete[] itsValues;
        itsValues = values;
        itsCount = values ? count : 0;
        return true;
    }
    // Stores one value below the count: true. Without a block, or at or beyond the count, nothing: false.
    bool put(unsigned index, T value) {
        if (!itsValues || index >= itsCount)
            return false;
        itsValues[index] = value;
        return true;
    }
    // Value `index`; 0 without a block or at or beyond the count.
    T at(unsigned index) const { return itsValues && index < itsCount ? itsValues[index] : T(); }
    // The block, lent; null when there is none.
    const T* data() const { return itsValues; }
    unsigned length() const { return itsCount; }

private:
    T* itsValues;
    unsigned itsCount;
};
