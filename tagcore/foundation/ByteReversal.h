#pragma once

#include <cstdint>
#include <cstring>

namespace byte_reversal_detail {

inline std::uint16_t Swapped(std::uint16_t v) { return __builtin_bswap16(v); }
inline std::uint32_t Swapped(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint64_t Swapped(std::uint64_t v) { return __builtin_bswap64(v); }

// One pass over the numbers: each is loaded, reversed and stored (dst may equal src).
template <class T> inline void CopySwapped(unsigned char* dst, const unsigned char* src, unsigned long long count) {
    for (unsigned long long i = 0; i < count; ++i, src += sizeof(T), dst += sizeof(T)) {
        T v;
        std::memcpy(&v, src, sizeof(T));
        v = Swapped(v);
        std::memcpy(dst, &v, sizeof(T));
    }
}

} // namespace byte_reversal_detail

// Copies count numbers of the given width (2, 4 or 8) from src to dst with their bytes reversed; dst may be
// src itself. Numbers of any other width are copied unchanged.
inline void CopyReversed(unsigned char* dst, const unsigned char* src, unsigned long long count, unsigned int width) {
    switch (width) {
    case 2:
        byte_reversal_detail::CopySwapped<std::uint16_t>(dst, src, count);
        break;
    case 4:
        byte_reversal_detail::CopySwapped<std::uint32_t>(dst, src, count);
        break;
    case 8:
        byte_reversal_detail::CopySwapped<std::uint64_t>(dst, src, count);
        break;
    default:
        if (dst != src)
            std::memmove(dst, src, count * width);
        break;
    }
}

// Reverses the bytes of count numbers of the given width (2, 4 or 8) in place; any other width is left.
inline void ReverseNumbers(unsigned char* data, unsigned long long count, unsigned int width) {
    CopyReversed(data, data, count, width);
}
