/*
 * Names the two byte orders and reverses the bytes of 16-, 32- and 64-bit numbers. The native
 * order is a compile-time constant that the query methods compare against, so nothing is detected
 * at run time. SwitchEndian is overloaded by argument type and swaps unconditionally; a caller
 * that wants to swap only foreign data tests IsNative first.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "tagcore/foundation/TagcoreApi.h"

// Byte orders and byte reversal of numbers. Little-endian is the native order.
class TAGCORE_API TCEndian {
public:
    enum EndianType { LittleEndian = 1, BigEndian = 2 };

    static constexpr EndianType itsNativeEndian = LittleEndian;

    static EndianType NativeEndian() { return itsNativeEndian; }
    static int NativeIsLittleEndian() { return itsNativeEndian == LittleEndian ? 1 : 0; }
    static int NativeIsBigEndian() { return itsNativeEndian == BigEndian ? 1 : 0; }
    static int IsNative(EndianType type) { return type == itsNativeEndian ? 1 : 0; }

    // Each returns the value whose representation holds the argument's bytes in reverse order.
    static unsigned short SwitchEndian(unsigned short v) { return __builtin_bswap16(v); }
    // The swap works on the unsigned bit pattern and the sign follows from the result: 255 is
    // 0x00FF, becomes 0xFF00 and reads as -256.
    static short SwitchEndian(short v) { return static_cast<short>(__builtin_bswap16(static_cast<unsigned short>(v))); }
    static unsigned int SwitchEndian(unsigned int v) { return __builtin_bswap32(v); }
    static int SwitchEndian(int v) { return static_cast<int>(__builtin_bswap32(static_cast<unsigned int>(v))); }
    static std::uint64_t SwitchEndian(std::uint64_t v) { return __builtin_bswap64(v); }
    static std::int64_t SwitchEndian(std::int64_t v) {
        return static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
    }
    static float SwitchEndian(float v) {
        // The bits are swapped as an integer, and memcpy moves them because reading a float
        // through an integer pointer would break the aliasing rules. 1.0f is 0x3F800000 and
        // becomes 0x0000803F, which is useful as bytes but not as a number.
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = __builtin_bswap32(bits);
        std::memcpy(&v, &bits, sizeof bits);
        return v;
    }
    static double SwitchEndian(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = __builtin_bswap64(bits);
        std::memcpy(&v, &bits, sizeof bits);
        return v;
    }
};

// Stops the build when the constant is changed, since code may rely on little-endian layout.
static_assert(TCEndian::itsNativeEndian == TCEndian::LittleEndian, "the toolkit runs on little-endian machines");
