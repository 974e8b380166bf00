// Integer-kernel filter over a pre-bordered source. Each output row is accumulated tap by tap over
// whole rows (a multiply-add the compiler vectorises), then divided, rounded and saturated.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pixkern {

namespace {

// v / d rounded to nearest, halves away from zero (d != 0).
inline int64_t divideRounded(int64_t v, int64_t d) {
    // With d positive, only the sign of v decides the direction of rounding. 7 / 2 gives (7 + 1) /
    // 2 = 4, and -7 / 2 gives -((7 + 1) / 2) = -4.
    if (d < 0)
        v = -v, d = -d;
    return v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d);
}

// The kernel is applied unflipped: tap (i, j) weighs the source pixel at (x + i - anchor.x, y + j
// - anchor.y). acc must hold roi.width * C elements and is reused for each row. The source must
// not overlap the destination, since later rows read source rows around those already written.
template <class T, int C, class Acc>
void filterRows(const T* src, int srcStep, T* dst, int dstStep, PixSize roi, const int32_t* kernel, PixSize ks,
                PixPoint anchor, int divisor, Acc* acc) {
    const int n = roi.width * C;
    for (int y = 0; y < roi.height; ++y) {
        std::fill_n(acc, n, Acc(0));
        for (int j = 0; j < ks.height; ++j) {
            // The row index may be negative or pass the region's height. With a 3 x 3 kernel
            // anchored at (1, 1), the first output row reads source row -1, so the border must
            // exist in memory around src.
            const T* row = rowPtr(src, srcStep, static_cast<ptrdiff_t>(y) + j - anchor.y);
            for (int i = 0; i < ks.width; ++i) {
                // Kernel rows are packed without a step.
                const Acc k = kernel[static_cast<ptrdiff_t>(j) * ks.width + i];
                if (k == 0)
                    continue;
                // The offset moves by whole pixels, so each channel is summed with its own kind
                // only.
                const T* s = row + static_cast<ptrdiff_t>(i - anchor.x) * C;
                // The sharpening kernels are mostly -1: adds and subtractions need no multiplier.
                if (k == 1) {
                    for (int q = 0; q < n; ++q)
                        acc[q] = static_cast<Acc>(acc[q] + s[q]);
                } else if (k == -1) {
                    for (int q = 0; q < n; ++q)
                        acc[q] = static_cast<Acc>(acc[q] - s[q]);
                } else {
                    // The caller's bound covers the sum of all absolute products, so neither k nor
                    // any partial sum leaves the range of Acc, whatever the order of the taps.
                    for (int q = 0; q < n; ++q)
                        acc[q] = static_cast<Acc>(acc[q] + k * static_cast<Acc>(s[q]));
                }
            }
        }
        T* d = rowPtr(dst, dstStep, y);
        if (divisor == 1) {
            for (int q = 0; q < n; ++q)
                d[q] = saturate<T, Acc>(acc[q]);
        } else {
            // Widened first, because adding half the divisor could overflow a narrow accumulator.
            for (int q = 0; q < n; ++q)
                d[q] = saturate<T, int64_t>(divideRounded(static_cast<int64_t>(acc[q]), divisor));
        }
    }
}

template <class T, int C>
PixStatus filter(const T* src, int srcStep, T* dst, int dstStep, PixSize roi, const int32_t* kernel, PixSize ks,
                 PixPoint anchor, int divisor) {
    if (kernel == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<T, C>(dst, dstStep, roi))
        return s;
    // An anchor inside the kernel limits the reach to ks.width - 1 columns and ks.height - 1 rows
    // beyond the region.
    if (ks.width <= 0 || ks.height <= 0 || anchor.x < 0 || anchor.y < 0 || anchor.x >= ks.width ||
        anchor.y >= ks.height)
        return PIX_ERR_MASK;
    // A source row has to span the region plus the kernel's overhang: 100 pixels under a kernel 3
    // wide need 102.
    if (PixStatus s = checkPlane<T>(src, srcStep, roi, rowBytes<T, C>(roi.width) + rowBytes<T, C>(ks.width - 1)))
        return s;
    if (divisor == 0)
        return PIX_ERR_DIVISOR;
    // The largest sum a pixel can reach decides the accumulator width.
    const int64_t taps = static_cast<int64_t>(ks.width) * ks.height;
    // For int16_t the minimum has the larger magnitude, 32768 against 32767; for uint8_t the
    // result is 255.
    const int64_t maxSample = std::max<int64_t>(std::numeric_limits<T>::max(), -int64_t(std::numeric_limits<T>::min()));
    unsigned __int128 bound = 0;
    // Summed in 128 bits so that a huge kernel cannot wrap the bound itself. llabs works on the
    // widened tap, so even the lowest int32_t has a valid magnitude.
    for (int64_t t = 0; t < taps; ++t)
        bound += static_cast<unsigned __int128>(std::llabs(kernel[t])) * maxSample;
    // Stopping at 2^62 leaves room in int64_t for the half divisor that divideRounded adds.
    if (bound > (static_cast<unsigned __int128>(1) << 62))
        return PIX_ERR_MASK;
    // The narrowest accumulator that holds every sum: 16 bits (eight lanes to a vector) for 8-bit
    // sharpening, 32 bits for 16-bit images, 64 bits for large kernels.
    const int width = bound <= static_cast<unsigned __int128>(std::numeric_limits<int16_t>::max())   ? 2
                      : bound <= static_cast<unsigned __int128>(std::numeric_limits<int32_t>::max()) ? 4
                                                                                                     : 8;
    const size_t n = static_cast<size_t>(roi.width) * C;
    // One row of accumulators serves the whole image.
    void* acc = allocWork(n * static_cast<size_t>(width));
    if (acc == nullptr)
        return PIX_ERR_MEM_ALLOC;
    // A 3 x 3 kernel of 9 amid eight -1 taps on 8-bit samples is bounded by 17 * 255 = 4335 and
    // runs in 16 bits. Absolute taps adding up to 129 give 32895, which already needs 32.
    if (width == 2)
        filterRows<T, C>(src, srcStep, dst, dstStep, roi, kernel, ks, anchor, divisor, static_cast<int16_t*>(acc));
    else if (width == 4)
        filterRows<T, C>(src, srcStep, dst, dstStep, roi, kernel, ks, anchor, divisor, static_cast<int32_t*>(acc));
    else
        filterRows<T, C>(src, srcStep, dst, dstStep, roi, kernel, ks, anchor, divisor, static_cast<int64_t*>(acc));
    // No return may be placed between the allocation and this call, or the row buffer leaks.
    freeWork(acc);
    return PIX_OK;
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

// pSrc addresses the source pixel under the first output pixel, not the corner of the border.
PixStatus ippiFilter_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                            const int32_t* pKernel, PixSize kernelSize, PixPoint anchor, int divisor) {
    return filter<uint8_t, 1>(pSrc, srcStep, pDst, dstStep, dstRoiSize, pKernel, kernelSize, anchor, divisor);
}

PixStatus ippiFilter_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, PixSize dstRoiSize,
                             const int32_t* pKernel, PixSize kernelSize, PixPoint anchor, int divisor) {
    return filter<int16_t, 1>(pSrc, srcStep, pDst, dstStep, dstRoiSize, pKernel, kernelSize, anchor, divisor);
}

PixStatus ippiFilter_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize dstRoiSize,
                            const int32_t* pKernel, PixSize kernelSize, PixPoint anchor, int divisor) {
    return filter<uint8_t, 3>(pSrc, srcStep, pDst, dstStep, dstRoiSize, pKernel, kernelSize, anchor, divisor);
}

} // extern "C"
