#pragma once

#include <cstdint>
#include <cstring>

// Reverses the bytes of count numbers of the given width (2, 4 or 8) in place; any other width is left.
inline void ReverseNumbers(unsigned char* data, unsigned long long count, unsigned int width) {
    switch (width) {
    case 2:
        for (unsigned long long i = 0; i < count; ++i, data += 2) {
            std::uint16_t v;
            std::memcpy(&v, data, 2);
            v = __builtin_bswap16(v);
            std::memcpy(data, &v, 2);
        }
        break;
    case 4:
        for (unsigned long long i = 0; i < count; ++i, data += 4) {
            std::uint32_t v;
            std::memcpy(&v, data, 4);
            v = __builtin_bswap32(v);
            std::memcpy(data, &v, 4);
        }
        break;
    case 8:
        for (unsigned long long i = 0; i < count; ++i, data += 8) {
            std::uint64_t v;
            std::memcpy(&v, data, 8);
            v = __builtin_bswap64(v);
            std::memcpy(data, &v, 8);
        }
        break;
    default:
        break;
    }
}

// Copies count numbers of the given width from src to dst with their bytes reversed.
inline void CopyReversed(unsigned char* dst, const unsigned char* src, unsigned long long count, unsigned int width) {
    std::memcpy(dst, src, count * width);
    ReverseNumbers(dst, count, width);
}
