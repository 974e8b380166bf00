#pragma once

#include "platform/rw/RWBoundsErr.h"
#include "platform/rw/RWDefs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A vector of N bits, all clear at the start, kept in (N + 7) / 8 bytes: bit i is bit (i % 8) of
// byte i / 8. testBit/setBit/clearBit check the index and throw RWBoundsErr; operator() does not.
template <size_t N> class RWTBitVec {
public:
    static constexpr size_t kBytes = (N + 7) / 8;

    RWTBitVec() = default;
    explicit RWTBitVec(bool initial) {
        if (initial)
            setAll();
    }

    static constexpr size_t length() { return N; }

    bool testBit(size_t i) const { return (itsBytes[check(i) >> 3] >> (i & 7)) & 1u; }
    void setBit(size_t i) { itsBytes[check(i) >> 3] |= static_cast<std::uint8_t>(1u << (i & 7)); }
    void clearBit(size_t i) { itsBytes[check(i) >> 3] &= static_cast<std::uint8_t>(~(1u << (i & 7))); }
    void setBit(size_t i, bool on) { on ? setBit(i) : clearBit(i); }
    bool operator()(size_t i) const { return (itsBytes[i >> 3] >> (i & 7)) & 1u; }
    bool operator[](size_t i) const { return testBit(i); }

    void setAll() {
        if constexpr (kBytes > 0) {
            std::memset(itsBytes, 0xFF, kBytes);
            if (N % 8)
                itsBytes[kBytes - 1] = static_cast<std::uint8_t>((1u << (N % 8)) - 1);
        }
    }
    void clearAll() {
        if constexpr (kBytes > 0)
            std::memset(itsBytes, 0, kBytes);
    }
    // True when no bit is set.
    bool isEmpty() const {
        for (size_t b = 0; b < kBytes; ++b)
            if (itsBytes[b])
                return false;
        return true;
    }
    size_t sum() const {
        size_t n = 0;
        for (size_t b = 0; b < kBytes; ++b)
            n += static_cast<size_t>(__builtin_popcount(itsBytes[b]));
        return n;
    }
    // Index of the first set bit, or RW_NPOS.
    size_t firstTrue() const {
        for (size_t b = 0; b < kBytes; ++b)
            if (itsBytes[b])
                return b * 8 + static_cast<size_t>(__builtin_ctz(itsBytes[b]));
        return RW_NPOS;
    }

    const std::uint8_t* data() const { return itsBytes; }
    std::uint8_t* data() { return itsBytes; }

    friend bool operator==(const RWTBitVec& a, const RWTBitVec& b) {
        return kBytes == 0 || std::memcmp(a.itsBytes, b.itsBytes, kBytes) == 0;
    }
    friend bool operator!=(const RWTBitVec& a, const RWTBitVec& b) { return !(a == b); }

private:
    static size_t check(size_t i) {
        if (i >= N)
            RWBoundsErr::throwIndex(i, N);
        return i;
    }

    std::uint8_t itsBytes[kBytes > 0 ? kBytes : 1] = {};
};

// Index of the first set bit of v, or RW_NPOS when none is set.
template <size_t N> size_t rwFirstTrue(const RWTBitVec<N>& v) { return v.firstTrue(); }
