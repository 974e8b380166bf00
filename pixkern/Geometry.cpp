// In-place mirrors and exact quarter-turn rotations.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixkern {

namespace {

// Reverses the order of the n pixels (C samples each) of a row.
template <class T, int C> void reversePixels(T* row, int n) {
    T* a = row;
    T* b = row + static_cast<ptrdiff_t>(n - 1) * C;
    for (; a < b; a += C, b -= C)
        std::swap_ranges(a, a + C, b);
}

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

template <class T, int C>
PixStatus rotate(const T* src, PixSize srcSize, int srcStep, PixRect srcRoi, T* dst, int dstStep, PixRect dstRoi,
                 double angle, double xShift, double yShift) {
    if (dst == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<T, C>(src, srcStep, srcSize))
        return s;
    if (PixStatus s = checkRectInside(srcRoi, srcSize))
        return s;
    if (dstRoi.width <= 0 || dstRoi.height <= 0)
        return PIX_ERR_SIZE;
    if (dstRoi.x < 0 || dstRoi.y < 0)
        return PIX_ERR_ROI;
    if (PixStatus s = checkPlane<T>(dst, dstStep, PixSize{dstRoi.width, dstRoi.height}, rowBytes<T, C>(dstRoi.x) + rowBytes<T, C>(dstRoi.width)))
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

    // Destination (X, Y) takes source x = (X - xs) c - (Y - ys) s, y = (X - xs) s + (Y - ys) c.
    // Tiles keep both the rows written and the columns read in cache for the quarter turns.
    constexpr int64_t kTile = 64;
    const ptrdiff_t pixelBytes = static_cast<ptrdiff_t>(sizeof(T)) * C;
    const ptrdiff_t stepX = static_cast<ptrdiff_t>(c) * pixelBytes + static_cast<ptrdiff_t>(s) * srcStep;
    const char* base = reinterpret_cast<const char*>(src);
    for (int64_t ty = y0; ty <= y1; ty += kTile) {
        const int64_t tyEnd = std::min(ty + kTile - 1, y1);
        for (int64_t tx = x0; tx <= x1; tx += kTile) {
            const int64_t txEnd = std::min(tx + kTile - 1, x1);
            for (int64_t Y = ty; Y <= tyEnd; ++Y) {
                const int64_t sx = (tx - xs) * c - (Y - ys) * s;
                const int64_t sy = (tx - xs) * s + (Y - ys) * c;
                ptrdiff_t off = static_cast<ptrdiff_t>(sy) * srcStep + static_cast<ptrdiff_t>(sx) * pixelBytes;
                T* d = rowPtr(dst, dstStep, static_cast<ptrdiff_t>(Y)) + tx * C;
                for (int64_t X = tx; X <= txEnd; ++X, off += stepX, d += C) {
                    const T* p = reinterpret_cast<const T*>(base + off);
                    for (int ch = 0; ch < C; ++ch)
                        d[ch] = p[ch];
                }
            }
        }
    }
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
