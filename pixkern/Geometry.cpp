// In-place mirrors and exact quarter-turn rotations.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixkern {

namespace {

#if defined(__SSE2__)
// The 16 bytes of v in reverse order (SSE2 has no byte shuffle: dwords, then words, then bytes).
inline __m128i reverse8(__m128i v) {
    v = _mm_shuffle_epi32(v, 0x1B);
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
// The 8 words of v in reverse order.
inline __m128i reverse16(__m128i v) {
    v = _mm_shuffle_epi32(v, 0x1B);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
}
#endif

// Reverses the order of the n pixels (C samples each) of a row.
template <class T, int C> void reversePixels(T* row, int n) {
    T* a = row;
    T* b = row + static_cast<ptrdiff_t>(n - 1) * C;
#if defined(__SSE2__)
    if constexpr (C == 1) {
        // Whole vectors from both ends, swapped and reversed, while they do not overlap.
        constexpr int kLanes = 16 / static_cast<int>(sizeof(T));
        for (; b - a + 1 >= 2 * kLanes; a += kLanes, b -= kLanes) {
            __m128i* pa = reinterpret_cast<__m128i*>(a);
            __m128i* pb = reinterpret_cast<__m128i*>(b - (kLanes - 1));
            const __m128i va = _mm_loadu_si128(pa), vb = _mm_loadu_si128(pb);
            if constexpr (sizeof(T) == 1) {
                _mm_storeu_si128(pa, reverse8(vb));
                _mm_storeu_si128(pb, reverse8(va));
            } else {
                _mm_storeu_si128(pa, reverse16(vb));
                _mm_storeu_si128(pb, reverse16(va));
            }
        }
    }
#endif
    for (; a < b; a += C, b -= C)
        std::swap_ranges(a, a + C, b);
}

#if defined(__SSE2__)
// Transposes an 8 x 8 block: out[j][i] = in[i][j], rows given by pointers.
inline void transpose8x8(const uint8_t* const in[8], uint8_t* const out[8]) {
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[i]));
    const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i a2 = _mm_unpacklo_epi8(r[4], r[5]), a3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                          _mm_unpackhi_epi32(b1, b3)};
    for (int k = 0; k < 4; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k]), c[k]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k + 1]), _mm_srli_si128(c[k], 8));
    }
}

inline void transpose8x8(const uint16_t* const in[8], uint16_t* const out[8]) {
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[i]));
    __m128i a[8], b[8];
    for (int k = 0; k < 4; ++k) {
        a[2 * k] = _mm_unpacklo_epi16(r[2 * k], r[2 * k + 1]);
        a[2 * k + 1] = _mm_unpackhi_epi16(r[2 * k], r[2 * k + 1]);
    }
    for (int k = 0; k < 2; ++k) {
        b[4 * k + 0] = _mm_unpacklo_epi32(a[4 * k + 0], a[4 * k + 2]);
        b[4 * k + 1] = _mm_unpackhi_epi32(a[4 * k + 0], a[4 * k + 2]);
        b[4 * k + 2] = _mm_unpacklo_epi32(a[4 * k + 1], a[4 * k + 3]);
        b[4 * k + 3] = _mm_unpackhi_epi32(a[4 * k + 1], a[4 * k + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2 * k]), _mm_unpacklo_epi64(b[k], b[k + 4]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2 * k + 1]), _mm_unpackhi_epi64(b[k], b[k + 4]));
    }
}
#else
template <class T> inline void transpose8x8(const T* const in[8], T* const out[8]) {
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            out[j][i] = in[i][j];
}
#endif

template <class T, int C> PixStatus mirror(T* img, int step, PixSize roi, int flip) {
    if (PixStatus s = checkPlane<T, C>(img, step, roi))
        return s;
    if (flip != PIX_AXIS_HORIZONTAL && flip != PIX_AXIS_VERTICAL && flip != PIX_AXIS_BOTH)
        return PIX_ERR_AXIS;
    const ptrdiff_t samples = static_cast<ptrdiff_t>(roi.width) * C;
    if (flip != PIX_AXIS_HORIZONTAL)
        for (int y = 0; y < roi.height; ++y)
            reversePixels<T, C>(rowPtr(img, step, y), roi.width);
    if (flip != PIX_AXIS_VERTICAL)
        for (int y = 0, z = roi.height - 1; y < z; ++y, --z) {
            T* a = rowPtr(img, step, y);
            std::swap_ranges(a, a + samples, rowPtr(img, step, z));
        }
    return PIX_OK;
}

// A shift as a whole number, clamped far beyond any image so that it cannot overflow; false when
// it is not finite or not whole.
bool wholeShift(double v, int64_t& out) {
    if (!std::isfinite(v) || v != std::floor(v))
        return false;
    constexpr double kFar = 1099511627776.0; // 2^40
    out = static_cast<int64_t>(std::clamp(v, -kFar, kFar));
    return true;
}

// A turn in progress: destination (X, Y) takes source x = (X - xs) c - (Y - ys) s,
// y = (X - xs) s + (Y - ys) c.
template <class T> struct Turn {
    const T* src;
    int srcStep;
    T* dst;
    int dstStep;
    int64_t c, s, xs, ys;
    const T* source(int64_t X, int64_t Y, int C) const {
        const int64_t sx = (X - xs) * c - (Y - ys) * s, sy = (X - xs) * s + (Y - ys) * c;
        return rowPtr(src, srcStep, static_cast<ptrdiff_t>(sy)) + sx * C;
    }
};

// Pixel by pixel over the destination rectangle [x0, x1] x [y0, y1] (inclusive), in tiles.
template <class T, int C> void turnPixels(const Turn<T>& t, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    constexpr int64_t kTile = 16; // rows a power of two apart share cache sets: keep tiles small
    const ptrdiff_t stepX = static_cast<ptrdiff_t>(t.c) * C + static_cast<ptrdiff_t>(t.s) * (t.srcStep / static_cast<int>(sizeof(T)));
    for (int64_t ty = y0; ty <= y1; ty += kTile)
        for (int64_t tx = x0; tx <= x1; tx += kTile) {
            const int64_t tyEnd = std::min(ty + kTile - 1, y1), txEnd = std::min(tx + kTile - 1, x1);
            for (int64_t Y = ty; Y <= tyEnd; ++Y) {
                const T* p = t.source(tx, Y, C);
                T* d = rowPtr(t.dst, t.dstStep, static_cast<ptrdiff_t>(Y)) + tx * C;
                for (int64_t X = tx; X <= txEnd; ++X, d += C) {
                    for (int ch = 0; ch < C; ++ch)
                        d[ch] = p[ch];
                    if (X < txEnd)
                        p += stepX;
                }
            }
        }
}

// Quarter turns (c == 0) of one-channel images over whole 8 x 8 blocks of the destination rectangle:
// the block's 8 source rows or columns are read as rows and transposed.
template <class T> void turnBlocks(const Turn<T>& t, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    constexpr int64_t kTileX = 64 / static_cast<int64_t>(sizeof(T)), kTileY = 64;
    for (int64_t ty = y0; ty <= y1; ty += kTileY)
        for (int64_t tx = x0; tx <= x1; tx += kTileX)
            for (int64_t X = tx; X <= std::min(tx + kTileX - 1, x1); X += 8)
                for (int64_t Y = ty; Y <= std::min(ty + kTileY - 1, y1); Y += 8) {
                    const T* in[8];
                    T* out[8];
                    if (t.s < 0) {
                        // Source row of destination column X + i, columns Y - ys onward.
                        for (int i = 0; i < 8; ++i)
                            in[i] = t.source(X + i, Y, 1);
                        for (int j = 0; j < 8; ++j)
                            out[j] = rowPtr(t.dst, t.dstStep, static_cast<ptrdiff_t>(Y + j)) + X;
                    } else {
                        // Source row of destination column X + i, read from the column of Y + 7 onward;
                        // its j-th element belongs to destination row Y + 7 - j.
                        for (int i = 0; i < 8; ++i)
                            in[i] = t.source(X + i, Y + 7, 1);
                        for (int j = 0; j < 8; ++j)
                            out[j] = rowPtr(t.dst, t.dstStep, static_cast<ptrdiff_t>(Y + 7 - j)) + X;
                    }
                    transpose8x8(in, out);
                }
}

template <class T, int C>
PixStatus rotate(const T* src, PixSize srcSize, int srcStep, PixRect srcRoi, T* dst, int dstStep, PixRect dstRoi,
                 double angle, double xShift, double yShift) {
    if (dst == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkSourceRegion<T, C>(src, srcStep, srcSize, srcRoi))
        return s;
    if (PixStatus s = checkDestinationRect<T, C>(dst, dstStep, dstRoi))
        return s;
    const double quarters = angle / 90.0;
    int64_t xs = 0, ys = 0;
    if (!std::isfinite(quarters) || quarters != std::floor(quarters) || !wholeShift(xShift, xs) ||
        !wholeShift(yShift, ys))
        return PIX_ERR_ANGLE;
    const int k = (static_cast<int>(std::fmod(quarters, 4.0)) + 4) % 4;
    static constexpr int kCos[4] = {1, 0, -1, 0};
    static constexpr int kSin[4] = {0, 1, 0, -1};
    const int64_t c = kCos[k], s = kSin[k];

    // Where the source region lands: the bounding box of its mapped corners, cut to the destination region.
    int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (int corner = 0; corner < 4; ++corner) {
        const int64_t x = srcRoi.x + ((corner & 1) ? srcRoi.width - 1 : 0);
        const int64_t y = srcRoi.y + ((corner & 2) ? srcRoi.height - 1 : 0);
        const int64_t xd = x * c + y * s + xs, yd = -x * s + y * c + ys;
        x0 = std::min(x0, xd), x1 = std::max(x1, xd), y0 = std::min(y0, yd), y1 = std::max(y1, yd);
    }
    x0 = std::max<int64_t>(x0, dstRoi.x), x1 = std::min<int64_t>(x1, static_cast<int64_t>(dstRoi.x) + dstRoi.width - 1);
    y0 = std::max<int64_t>(y0, dstRoi.y), y1 = std::min<int64_t>(y1, static_cast<int64_t>(dstRoi.y) + dstRoi.height - 1);
    if (x0 > x1 || y0 > y1)
        return PIX_OK;

    const Turn<T> t{src, srcStep, dst, dstStep, c, s, xs, ys};
    if constexpr (C == 1) {
        if (c == 0) {
            // Quarter turns of one-channel images: 8 x 8 blocks transposed in registers, the rest pixel by pixel.
            const int64_t bx1 = x0 + (x1 - x0 + 1) / 8 * 8 - 1, by1 = y0 + (y1 - y0 + 1) / 8 * 8 - 1;
            if (bx1 >= x0 && by1 >= y0) {
                turnBlocks(t, x0, bx1, y0, by1);
                turnPixels<T, C>(t, bx1 + 1, x1, y0, y1);
                turnPixels<T, C>(t, x0, bx1, by1 + 1, y1);
                return PIX_OK;
            }
        }
    }
    turnPixels<T, C>(t, x0, x1, y0, y1);
    return PIX_OK;
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

PixStatus ippiMirror_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, PixSize roiSize, int flip) {
    return mirror<uint8_t, 1>(pSrcDst, srcDstStep, roiSize, flip);
}

PixStatus ippiMirror_16u_C1IR(uint16_t* pSrcDst, int srcDstStep, PixSize roiSize, int flip) {
    return mirror<uint16_t, 1>(pSrcDst, srcDstStep, roiSize, flip);
}

PixStatus ippiMirror_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, PixSize roiSize, int flip) {
    return mirror<uint8_t, 3>(pSrcDst, srcDstStep, roiSize, flip);
}

PixStatus ippiRotate_8u_C1R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi, uint8_t* pDst,
                            int dstStep, PixRect dstRoi, double angle, double xShift, double yShift,
                            int /*interpolation*/) {
    return rotate<uint8_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, angle, xShift, yShift);
}

PixStatus ippiRotate_16u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi, uint16_t* pDst,
                             int dstStep, PixRect dstRoi, double angle, double xShift, double yShift,
                             int /*interpolation*/) {
    return rotate<uint16_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, angle, xShift, yShift);
}

PixStatus ippiRotate_8u_C3R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi, uint8_t* pDst,
                            int dstStep, PixRect dstRoi, double angle, double xShift, double yShift,
                            int /*interpolation*/) {
    return rotate<uint8_t, 3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, angle, xShift, yShift);
}

} // extern "C"
