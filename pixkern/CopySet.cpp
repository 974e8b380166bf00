// Copies, masked copies, fills, channel swap, saturating conversion and replicated borders.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cstring>

namespace pixkern {

namespace {

// Copies one row at a time from the top down. Inside a row the source and destination may overlap,
// because memmove handles that, but a destination lying whole rows below its source in the same
// buffer would read rows it has already overwritten.
template <class T, int C>
PixStatus copyPlane(const T* src, int srcStep, T* dst, int dstStep, PixSize roi) {
    if (PixStatus s = firstError({checkPlane<T, C>(src, srcStep, roi), checkPlane<T, C>(dst, dstStep, roi)}))
        return s;
    // Only the pixels of the region are moved, so any bytes between the end of a row and the next
    // step keep their old content in the destination.
    const size_t bytes = static_cast<size_t>(rowBytes<T, C>(roi.width));
    for (int y = 0; y < roi.height; ++y)
        std::memmove(rowPtr(dst, dstStep, y), rowPtr(src, srcStep, y), bytes);
    return PIX_OK;
}

// The mask holds one byte per pixel and any nonzero byte selects the pixel, not just 255. All
// three planes are checked before the first write, so a refused call leaves the destination as it
// was.
template <class T>
PixStatus copyMasked(const T* src, int srcStep, T* dst, int dstStep, PixSize roi, const uint8_t* mask,
                     int maskStep) {
    if (PixStatus s = firstError({checkPlane<T, 1>(src, srcStep, roi), checkPlane<T, 1>(dst, dstStep, roi),
                                  checkPlane<uint8_t, 1>(mask, maskStep, roi)}))
        return s;
    for (int y = 0; y < roi.height; ++y) {
        const T* s = rowPtr(src, srcStep, y);
        T* d = rowPtr(dst, dstStep, y);
        const uint8_t* m = rowPtr(mask, maskStep, y);
        // Every destination sample is read and stored again, even where the mask is zero. That
        // keeps the loop free of a conditional store, but it means no other thread may change the
        // masked-out pixels meanwhile.
        for (int x = 0; x < roi.width; ++x)
            d[x] = m[x] != 0 ? s[x] : d[x];
    }
    return PIX_OK;
}

// Fills with a single sample value, so it serves one-channel planes only. The three-channel fill
// has its own loop in ippiSet_8u_C3R, since its value is a triple.
template <class T> PixStatus setPlane(T value, T* dst, int dstStep, PixSize roi) {
    if (PixStatus s = checkPlane<T, 1>(dst, dstStep, roi))
        return s;
    for (int y = 0; y < roi.height; ++y)
        std::fill_n(rowPtr(dst, dstStep, y), roi.width, value);
    return PIX_OK;
}

// Both 16-bit source types fit in int, so widening to int loses nothing before the clamp: -5
// becomes 0, 200 stays 200 and 300 becomes 255.
template <class S>
PixStatus convertTo8u(const S* src, int srcStep, uint8_t* dst, int dstStep, PixSize roi) {
    return mapSamples(src, srcStep, dst, dstStep, roi, [](S v) { return saturate<uint8_t, int>(v); });
}

// Works in two stages: each source row is written with its side borders, then finished rows are
// repeated above and below, which fills the corners with the nearest corner pixel. The row 1 2 3
// with left = 2 and a destination width of 7 becomes 1 1 1 2 3 3 3.
template <class T, int C>
PixStatus copyReplicateBorder(const T* src, int srcStep, PixSize srcRoi, T* dst, int dstStep, PixSize dstRoi,
                              int top, int left) {
    if (PixStatus s = firstError({checkPlane<T, C>(src, srcStep, srcRoi), checkPlane<T, C>(dst, dstStep, dstRoi)}))
        return s;
    // A negative offset would put the first write ahead of the destination plane.
    if (top < 0 || left < 0)
        return PIX_ERR_SIZE;
    // The sums are taken in 64 bits because a large offset plus the width could overflow int and
    // pass the test. An exact fit is allowed and leaves no right or bottom border.
    if (static_cast<int64_t>(srcRoi.width) + left > dstRoi.width ||
        static_cast<int64_t>(srcRoi.height) + top > dstRoi.height)
        return PIX_ERR_ROI;
    // The caller gives no right border; it is whatever remains. A source 6 wide with left = 1 in a
    // destination 10 wide leaves 3. The check above keeps it from being negative.
    const int right = dstRoi.width - srcRoi.width - left;
    const size_t midBytes = static_cast<size_t>(rowBytes<T, C>(srcRoi.width));
    // The rows that hold the source, bordered left and right.
    for (int y = 0; y < srcRoi.height; ++y) {
        const T* s = rowPtr(src, srcStep, y);
        T* d = rowPtr(dst, dstStep, y + top);
        // A whole pixel of C samples is repeated, so colour channels stay in order.
        for (int x = 0; x < left; ++x)
            std::copy_n(s, C, d + static_cast<ptrdiff_t>(x) * C);
        // With memmove the source may already sit at its final place inside the destination. The
        // loop before this has written only the left border, so it has not touched that source
        // row.
        std::memmove(d + static_cast<ptrdiff_t>(left) * C, s, midBytes);
        // This pointer, and lastRow further down, rely on a source at least one pixel wide and
        // high.
        const T* last = s + static_cast<ptrdiff_t>(srcRoi.width - 1) * C;
        T* r = d + static_cast<ptrdiff_t>(left + srcRoi.width) * C;
        for (int x = 0; x < right; ++x)
            std::copy_n(last, C, r + static_cast<ptrdiff_t>(x) * C);
    }
    // The top and bottom borders repeat the first and last bordered rows.
    const size_t fullBytes = static_cast<size_t>(rowBytes<T, C>(dstRoi.width));
    // Taken from the destination and not the source, since only there do the rows have their side
    // borders. The loop above must therefore have finished.
    const T* first = rowPtr(dst, dstStep, top);
    for (int y = 0; y < top; ++y)
        std::memcpy(rowPtr(dst, dstStep, y), first, fullBytes);
    const T* lastRow = rowPtr(dst, dstStep, top + srcRoi.height - 1);
    for (int y = top + srcRoi.height; y < dstRoi.height; ++y)
        std::memcpy(rowPtr(dst, dstStep, y), lastRow, fullBytes);
    return PIX_OK;
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

// Templates cannot have C linkage, so each exported function just fixes the sample type and
// channel count and passes its arguments on.
PixStatus ippiCopy_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize) {
    return copyPlane<uint8_t, 1>(pSrc, srcStep, pDst, dstStep, roiSize);
}

PixStatus ippiCopy_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, PixSize roiSize) {
    return copyPlane<int16_t, 1>(pSrc, srcStep, pDst, dstStep, roiSize);
}

PixStatus ippiCopy_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize) {
    return copyPlane<uint8_t, 3>(pSrc, srcStep, pDst, dstStep, roiSize);
}

PixStatus ippiCopy_8u_C1MR(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize,
                           const uint8_t* pMask, int maskStep) {
    return copyMasked(pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskStep);
}

PixStatus ippiCopy_16s_C1MR(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, PixSize roiSize,
                            const uint8_t* pMask, int maskStep) {
    return copyMasked(pSrc, srcStep, pDst, dstStep, roiSize, pMask, maskStep);
}

PixStatus ippiSet_8u_C1R(uint8_t value, uint8_t* pDst, int dstStep, PixSize roiSize) {
    return setPlane(value, pDst, dstStep, roiSize);
}

PixStatus ippiSet_16s_C1R(int16_t value, int16_t* pDst, int dstStep, PixSize roiSize) {
    return setPlane(value, pDst, dstStep, roiSize);
}

// A null value pointer is reported ahead of any problem with the plane.
PixStatus ippiSet_8u_C3R(const uint8_t value[3], uint8_t* pDst, int dstStep, PixSize roiSize) {
    if (value == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<uint8_t, 3>(pDst, dstStep, roiSize))
        return s;
    // Held in locals so that the fill stays uniform even if value points into the image being
    // overwritten.
    const uint8_t v0 = value[0], v1 = value[1], v2 = value[2];
    for (int y = 0; y < roiSize.height; ++y) {
        uint8_t* d = rowPtr(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x, d += 3) {
            d[0] = v0;
            d[1] = v1;
            d[2] = v2;
        }
    }
    return PIX_OK;
}

// Channel c of the result takes old channel dstOrder[c], so {2, 1, 0} exchanges the first and
// third. Repeats are accepted: {0, 0, 0} spreads channel 0 over all three.
PixStatus ippiSwapChannels_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, PixSize roiSize, const int dstOrder[3]) {
    if (dstOrder == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<uint8_t, 3>(pSrcDst, srcDstStep, roiSize))
        return s;
    // The entries index the three-sample array p directly, so all are checked before any pixel
    // changes.
    for (int c = 0; c < 3; ++c)
        if (dstOrder[c] < 0 || dstOrder[c] > 2)
            return PIX_ERR_CHANNEL_ORDER;
    const int o0 = dstOrder[0], o1 = dstOrder[1], o2 = dstOrder[2];
    for (int y = 0; y < roiSize.height; ++y) {
        uint8_t* d = rowPtr(pSrcDst, srcDstStep, y);
        for (int x = 0; x < roiSize.width; ++x, d += 3) {
            // The old pixel is saved first because the writes replace it. With {2, 1, 0}, (10, 20,
            // 30) becomes (30, 20, 10); without the copy the last channel would read the new 30.
            const uint8_t p[3] = {d[0], d[1], d[2]};
            d[0] = p[o0];
            d[1] = p[o1];
            d[2] = p[o2];
        }
    }
    return PIX_OK;
}

PixStatus ippiConvert_16u8u_C1R(const uint16_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize) {
    return convertTo8u(pSrc, srcStep, pDst, dstStep, roiSize);
}

PixStatus ippiConvert_16s8u_C1R(const int16_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize) {
    return convertTo8u(pSrc, srcStep, pDst, dstStep, roiSize);
}

// Only the top and left borders are given; the bottom and right ones follow from the difference
// between the two region sizes.
PixStatus ippiCopyReplicateBorder_8u_C1R(const uint8_t* pSrc, int srcStep, PixSize srcRoiSize, uint8_t* pDst,
                                         int dstStep, PixSize dstRoiSize, int topBorderHeight,
                                         int leftBorderWidth) {
    return copyReplicateBorder<uint8_t, 1>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                                           leftBorderWidth);
}

PixStatus ippiCopyReplicateBorder_16s_C1R(const int16_t* pSrc, int srcStep, PixSize srcRoiSize, int16_t* pDst,
                                          int dstStep, PixSize dstRoiSize, int topBorderHeight,
                                          int leftBorderWidth) {
    return copyReplicateBorder<int16_t, 1>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                                           leftBorderWidth);
}

PixStatus ippiCopyReplicateBorder_8u_C3R(const uint8_t* pSrc, int srcStep, PixSize srcRoiSize, uint8_t* pDst,
                                         int dstStep, PixSize dstRoiSize, int topBorderHeight,
                                         int leftBorderWidth) {
    return copyReplicateBorder<uint8_t, 3>(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight,
                                           leftBorderWidth);
}

} // extern "C"
