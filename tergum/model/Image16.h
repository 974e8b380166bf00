#pragma once

#include <cstdint>

namespace tergum {

// The detector's grey image: width x height unsigned 16-bit samples, row after row (row stride =
// width), with a table of row pointers for direct row access. Each buffer is freed by the image
// unless it is borrowed. A size of 0 in either direction gives the empty image (null buffers, 0 x 0);
// sizes whose allocation cannot be represented throw std::bad_alloc.
class Image16 {
public:
    Image16() = default;
    Image16(int width, int height); // all samples 0
    // An image over a caller's buffer of width x height samples, which it neither copies nor frees.
    Image16(std::uint16_t* borrowedPixels, int width, int height);
    Image16(const Image16& other); // a deep copy that owns its buffers
    Image16(Image16&& other) noexcept;
    Image16& operator=(const Image16& other);
    Image16& operator=(Image16&& other) noexcept;
    ~Image16();

    // Exchanges all members, so that a filter can build its result locally and hand it over.
    void Swap(Image16& other) noexcept;

    bool Empty() const { return width == 0 || height == 0; }
    std::uint16_t At(int x, int y) const { return rows[y][x]; }

    std::uint16_t* pixels = nullptr;
    bool pixelsBorrowed = false;
    std::uint16_t** rows = nullptr;
    bool rowsBorrowed = false;
    int width = 0;
    int height = 0;

private:
    void Allocate(int width, int height);
    void Release() noexcept;
};

} // namespace tergum
