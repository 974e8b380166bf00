#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tagcore/foundation/TCEndian.h"

// The common body of the BE_ field types: one number held most significant byte first, with no
// storage beyond its bytes and alignment 1, so that records built of them match the wire layout.
// Copies move the bytes as bytes, so every bit pattern (not-a-number ones too) survives.
template <typename Native, typename Self>
class BigEndianField {
public:
    BigEndianField() : itsBytes{} {}
    BigEndianField(unsigned short v) { Store(static_cast<Native>(v)); }
    BigEndianField(short v) { Store(static_cast<Native>(v)); }
    BigEndianField(unsigned int v) { Store(static_cast<Native>(v)); }
    BigEndianField(int v) { Store(static_cast<Native>(v)); }
    BigEndianField(unsigned long v) { Store(static_cast<Native>(v)); }
    BigEndianField(long v) { Store(static_cast<Native>(v)); }
    BigEndianField(unsigned long long v) { Store(static_cast<Native>(v)); }
    BigEndianField(long long v) { Store(static_cast<Native>(v)); }
    BigEndianField(float v) {
        if constexpr (std::is_same_v<Native, float>)
            Store(v);
        else
            Store(FromFloating(static_cast<double>(v)));
    }
    BigEndianField(double v) { Store(FromFloating(v)); }

    Self& operator=(const Native& v) {
        Store(v);
        return static_cast<Self&>(*this);
    }

    operator Native() const {
        Bits bits;
        std::memcpy(&bits, itsBytes, sizeof bits);
        bits = TCEndian::SwitchEndian(bits);
        Native v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    // The bytes are reversed as an unsigned integer of the same width, never in a floating-point
    // register, so that no bit pattern is altered on the way.
    using Bits = std::conditional_t<sizeof(Native) == 2, unsigned short,
                                    std::conditional_t<sizeof(Native) == 4, unsigned int, std::uint64_t>>;

    void Store(Native v) {
        Bits bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = TCEndian::SwitchEndian(bits);
        std::memcpy(itsBytes, &bits, sizeof bits);
    }

    // Floating-point values are truncated toward zero through a 32-bit integer (2-byte types and
    // the signed 4-byte type) or a 64-bit one (the others), keeping the low bytes. A value that the
    // intermediate integer cannot hold (not-a-number included) gives its lowest value, as the
    // processor's conversion does.
    static Native FromFloating(double v) {
        if constexpr (std::is_floating_point_v<Native>) {
            return static_cast<Native>(v);
        } else if constexpr (sizeof(Native) < 4 || std::is_same_v<Native, int>) {
            if (v > -2147483649.0 && v < 2147483648.0)
                return static_cast<Native>(static_cast<std::int32_t>(v));
            return static_cast<Native>(INT32_MIN);
        } else {
            if (v >= -0x1p63 && v < 0x1p63)
                return static_cast<Native>(static_cast<std::int64_t>(v));
            if (v >= 0x1p63 && v < 0x1p64)
                return static_cast<Native>(static_cast<std::uint64_t>(v));
            return static_cast<Native>(INT64_MIN);
        }
    }

    unsigned char itsBytes[sizeof(Native)];
};
