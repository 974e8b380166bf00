#pragma once

#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A vector of bits whose length is chosen at run time, kept in (length + 7) / 8 bytes: bit i is
// bit (i % 8) of byte i / 8. testBit/setBit/clearBit check the index and throw RWBoundsErr;
// operator() does not.
class RWBitVec {
public:
    RWBitVec() = default;
    explicit RWBitVec(size_t length, bool initial = false);

    size_t length() const { return itsLength; }
    // Changes the length; new bits are clear.
    void resize(size_t length);

    bool testBit(size_t i) const { return (itsBytes[check(i) >> 3] >> (i & 7)) & 1u; }
    void setBit(size_t i) { itsBytes[check(i) >> 3] |= static_cast<std::uint8_t>(1u << (i & 7)); }
    void clearBit(size_t i) { itsBytes[check(i) >> 3] &= static_cast<std::uint8_t>(~(1u << (i & 7))); }
    void setBit(size_t i, bool on) { on ? setBit(i) : clearBit(i); }
    bool operator()(size_t i) const { return (itsBytes[i >> 3] >> (i & 7)) & 1u; }
    bool operator[](size_t i) const { return testBit(i); }

    void setAll();
    void clearAll();
    bool isEmpty() const;
    size_t sum() const;
    // Index of the first set (or clear) bit, or RW_NPOS.
    size_t firstTrue() const;
    size_t firstFalse() const;

    const std::uint8_t* data() const { return itsBytes.data(); }

    friend bool operator==(const RWBitVec& a, const RWBitVec& b) {
        return a.itsLength == b.itsLength && a.itsBytes == b.itsBytes;
    }
    friend bool operator!=(const RWBitVec& a, const RWBitVec& b) { return !(a == b); }

private:
    size_t check(size_t i) const;
    void clearTail();

    size_t itsLength = 0;
    std::vector<std::uint8_t> itsBytes;
};

// Index of the first set bit of v, or RW_NPOS when none is set.
inline size_t rwFirstTrue(const RWBitVec& v) { return v.firstTrue(); }
// Index of the first clear bit of v, or RW_NPOS when every bit is set.
inline size_t rwFirstFalse(const RWBitVec& v) { return v.firstFalse(); }
