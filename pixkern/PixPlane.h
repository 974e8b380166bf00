#pragma once

// Internal helpers of the primitives: argument checks of image planes, row addressing and saturation.
// Not exported.

#include "pixkern/Pixkern.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

namespace pixkern {

// The bytes of one row of `width` pixels of C samples of type T, in 64 bits.
template <class T, int C> constexpr int64_t rowBytes(int width) {
    return static_cast<int64_t>(width) * C * static_cast<int64_t>(sizeof(T));
}

// Checks one plane: pointer, region size, row step (holding at least `needRowBytes`), alignment of
// 16-bit samples. The order of the checks fixes which status a plane with several faults answers.
template <class T>
PixStatus checkPlane(const void* p, int step, PixSize roi, int64_t needRowBytes) {
    if (p == nullptr)
        return PIX_ERR_NULL_PTR;
    if (roi.width <= 0 || roi.height <= 0)
        return PIX_ERR_SIZE;
    if (step <= 0 || static_cast<int64_t>(step) < needRowBytes)
        return PIX_ERR_STEP;
    // No image of the allocators spans more; a larger claim is a wrong size, not memory to walk.
    if (static_cast<int64_t>(step) * (roi.height - 1) + needRowBytes > PIX_MAX_ALLOC_BYTES)
        return PIX_ERR_SIZE;
    if constexpr (sizeof(T) > 1) {
        if (step % static_cast<int>(sizeof(T)) != 0 || reinterpret_cast<uintptr_t>(p) % alignof(T) != 0)
            return PIX_ERR_ALIGN;
    }
    return PIX_OK;
}

// The usual case: a plane of C samples of type T per pixel over the region.
template <class T, int C> PixStatus checkPlane(const void* p, int step, PixSize roi) {
    return checkPlane<T>(p, step, roi, rowBytes<T, C>(roi.width));
}

// First failure of several checks, in order.
inline PixStatus firstError(std::initializer_list<PixStatus> statuses) {
    for (PixStatus s : statuses)
        if (s != PIX_OK)
            return s;
    return PIX_OK;
}

// A rectangle with positive size lying wholly inside an image of `size`.
inline PixStatus checkRectInside(PixRect r, PixSize size) {
    if (r.width <= 0 || r.height <= 0)
        return PIX_ERR_SIZE;
    if (r.x < 0 || r.y < 0 || static_cast<int64_t>(r.x) + r.width > size.width ||
        static_cast<int64_t>(r.y) + r.height > size.height)
        return PIX_ERR_ROI;
    return PIX_OK;
}

// A source image plane of `size` and a region of it that must lie inside.
template <class T, int C> PixStatus checkSourceRegion(const void* src, int step, PixSize size, PixRect roi) {
    if (PixStatus s = checkPlane<T, C>(src, step, size))
        return s;
    return checkRectInside(roi, size);
}

// A destination region given as a rectangle relative to the plane's origin: it starts inside the plane
// and its rows fit the row step.
template <class T, int C> PixStatus checkDestinationRect(const void* dst, int step, PixRect r) {
    if (dst == nullptr)
        return PIX_ERR_NULL_PTR;
    if (r.width <= 0 || r.height <= 0)
        return PIX_ERR_SIZE;
    if (r.x < 0 || r.y < 0)
        return PIX_ERR_ROI;
    return checkPlane<T>(dst, step, PixSize{r.width, r.height}, rowBytes<T, C>(r.x) + rowBytes<T, C>(r.width));
}

// Row y of a plane (y may be negative for pre-bordered sources).
template <class T> inline T* rowPtr(T* base, int step, ptrdiff_t y) {
    using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<ptrdiff_t>(step) * y);
}

// Checks a one-channel source and destination plane of the region and writes f(sample) for every
// sample (the sample-wise primitives: conversions, thresholds).
template <class S, class D, class F>
PixStatus mapSamples(const S* src, int srcStep, D* dst, int dstStep, PixSize roi, F f) {
    if (PixStatus s = firstError({checkPlane<S, 1>(src, srcStep, roi), checkPlane<D, 1>(dst, dstStep, roi)}))
        return s;
    for (int y = 0; y < roi.height; ++y) {
        const S* s = rowPtr(src, srcStep, y);
        D* d = rowPtr(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x)
            d[x] = f(s[x]);
    }
    return PIX_OK;
}

// Saturates a wide integer to the range of T.
template <class T, class W> constexpr T saturate(W v) {
    constexpr W lo = static_cast<W>(std::numeric_limits<T>::min());
    constexpr W hi = static_cast<W>(std::numeric_limits<T>::max());
    return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

// Rounds a double to the nearest integer (halves upward, floor(v + 0.5)) and saturates it to the range
// of T. Done with a truncating conversion, which is one instruction, where floor is a library call on
// the baseline instruction set. NaN gives the type's minimum (cannot arise from finite inputs).
template <class T> inline T roundSaturate(double v) {
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    const double t = v + 0.5;
    if (!(t >= lo))
        return std::numeric_limits<T>::min();
    if (t >= hi)
        return std::numeric_limits<T>::max();
    int32_t r = static_cast<int32_t>(t); // toward zero; floor for t >= 0
    r -= static_cast<double>(r) > t;      // floor for negative t
    return static_cast<T>(r);
}

// Memory for the primitives' own working buffers: null on failure, never throws.
void* allocWork(size_t bytes);
void freeWork(void* p);

// The rows [first, last) of a palette pass.
template <class T>
void paletteRows(const T* src, int srcStep, uint8_t* dst, int dstStep, int width, int first, int last,
                 const uint8_t* table, std::make_unsigned_t<T> mask) {
    using Unsigned = std::make_unsigned_t<T>;
    for (int y = first; y < last; ++y) {
        const Unsigned* s = reinterpret_cast<const Unsigned*>(rowPtr(src, srcStep, y));
        uint8_t* d = rowPtr(dst, dstStep, y);
        int x = 0;
        // Four independent loads a step: the table lookups do not wait on each other.
        for (; x + 4 <= width; x += 4) {
            const uint8_t a = table[s[x] & mask], b = table[s[x + 1] & mask];
            const uint8_t c = table[s[x + 2] & mask], e = table[s[x + 3] & mask];
            d[x] = a;
            d[x + 1] = b;
            d[x + 2] = c;
            d[x + 3] = e;
        }
        for (; x < width; ++x)
            d[x] = table[s[x] & mask];
    }
}


} // namespace pixkern
