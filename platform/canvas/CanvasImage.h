#pragma once

#include <cstdint>

// A picture handed to a canvas: rows from the top, theStride bytes apart, of 24-bit pixels (blue, green,
// red) or of 8-bit indexes into a table of 256 colours (each 0x00RRGGBB in a 32-bit word). The pixels stay
// the caller's.
struct CanvasImage {
    const std::uint8_t* bits = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;                  // 24 or 8
    const std::uint32_t* colors = nullptr;  // the 256 colours of an 8-bit picture

    // The colour of pixel (x, y) as 0x00RRGGBB.
    std::uint32_t colorAt(int x, int y) const {
        const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
        if (bitsPerPixel == 8)
            return colors[row[x]] & 0x00FFFFFFu;
        const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
        return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
};
