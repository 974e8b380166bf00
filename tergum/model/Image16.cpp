/*
 * Manages the two heap blocks behind a grey image: one contiguous run of samples and a table
 * pointing at the start of each row. The constructors fill both, Release brings the object back to
 * the empty state, and the assignments copy or release first and then Swap. The borrow flags are
 * swapped with their pointers, so an image still knows which buffers it must free.
 */
#include "tergum/model/Image16.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace tergum {

// Expects an object without buffers, because it overwrites the pointers without freeing them.
void Image16::Allocate(int w, int h) {
    if (w == 0 || h == 0)
        return;
    // Dividing the limit instead of multiplying w by h keeps the test itself from wrapping around.
    if (w < 0 || h < 0 ||
        static_cast<std::size_t>(w) > std::numeric_limits<std::size_t>::max() / sizeof(std::uint16_t) /
                                          static_cast<std::size_t>(h))
        throw std::bad_alloc();
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    pixels = new std::uint16_t[count]();
    try {
        rows = new std::uint16_t*[static_cast<std::size_t>(h)];
    } catch (...) {
        // The destructor does not run when a constructor throws, so the samples must be freed
        // here.
        delete[] pixels;
        pixels = nullptr;
        throw;
    }
    for (int y = 0; y < h; ++y)
        rows[y] = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    width = w;
    height = h;
}

void Image16::Release() noexcept {
    if (!pixelsBorrowed)
        delete[] pixels;
    if (!rowsBorrowed)
        delete[] rows;
    pixels = nullptr;
    rows = nullptr;
    pixelsBorrowed = false;
    rowsBorrowed = false;
    width = 0;
    height = 0;
}

Image16::Image16(int w, int h) { Allocate(w, h); }

Image16::Image16(std::uint16_t* borrowedPixels, int w, int h) {
    if (borrowedPixels == nullptr || w <= 0 || h <= 0)
        return;
    rows = new std::uint16_t*[static_cast<std::size_t>(h)];
    pixels = borrowedPixels;
    pixelsBorrowed = true;
    for (int y = 0; y < h; ++y)
        rows[y] = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    width = w;
    height = h;
}

Image16::Image16(const Image16& other) {
    Allocate(other.width, other.height);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows[y], other.rows[y], static_cast<std::size_t>(width) * sizeof(std::uint16_t));
}

Image16::Image16(Image16&& other) noexcept { Swap(other); }

Image16& Image16::operator=(const Image16& other) {
    if (this != &other) {
        // The copy is complete before this image changes, so a failed allocation leaves it as it
        // was.
        Image16 copy(other);
        Swap(copy);
    }
    return *this;
}

Image16& Image16::operator=(Image16&& other) noexcept {
    if (this != &other) {
        // Released first, so that the swap leaves other empty.
        Release();
        Swap(other);
    }
    return *this;
}

Image16::~Image16() { Release(); }

void Image16::Swap(Image16& other) noexcept {
    std::swap(pixels, other.pixels);
    std::swap(pixelsBorrowed, other.pixelsBorrowed);
    std::swap(rows, other.rows);
    std::swap(rowsBorrowed, other.rowsBorrowed);
    std::swap(width, other.width);
    std::swap(height, other.height);
}

} // namespace tergum
