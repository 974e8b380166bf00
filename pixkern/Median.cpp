// Exact 8-bit median in constant time per pixel (column histograms, after Perreault and Hebert).
//
// Every source column under the mask keeps a histogram of its mh samples, moved down one row by one
// removal and one insertion. The mask's histogram is the sum of mw column histograms, moved right by
// adding the entering column and subtracting the leaving one. Histograms have two levels: 16 coarse
// bins (kept current at every step) and 256 fine bins, whose 16-bin segments of the mask histogram are
// brought up to date only when the median falls into them. The image is processed in vertical strips so
// that a strip's column histograms stay in cache.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cstring>

namespace pixkern {

namespace {

constexpr int kStripWidth = 256;

template <class Count> struct MedianStrip {
    int ncols;    // columns of the strip with their border
    Count* fine;  // ncols x 256
    Count* coarse;// ncols x 16

    Count* fineOf(int c) { return fine + static_cast<ptrdiff_t>(c) * 256; }
    Count* coarseOf(int c) { return coarse + static_cast<ptrdiff_t>(c) * 16; }
};

// Median of the strip's output columns x0 .. x0 + xw - 1 of every row.
template <class Count>
void medianStrip(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int height, int x0, int xw,
                 PixSize mask, PixPoint anchor, MedianStrip<Count>& h) {
    const int mw = mask.width, mh = mask.height;
    const int ncols = xw + mw - 1;
    const ptrdiff_t left = static_cast<ptrdiff_t>(x0) - anchor.x; // source column of strip column 0
    const int rank = static_cast<int>((static_cast<int64_t>(mw) * mh - 1) / 2);
    std::memset(h.fine, 0, sizeof(Count) * 256 * static_cast<size_t>(ncols));
    std::memset(h.coarse, 0, sizeof(Count) * 16 * static_cast<size_t>(ncols));
    for (int r = 0; r < mh; ++r) {
        const uint8_t* row = rowPtr(src, srcStep, static_cast<ptrdiff_t>(r) - anchor.y) + left;
        for (int c = 0; c < ncols; ++c) {
            ++h.fineOf(c)[row[c]];
            ++h.coarseOf(c)[row[c] >> 4];
        }
    }
    Count kFine[256];
    Count kCoarse[16];
    int synced[16]; // strip column where each fine segment of the mask histogram was last brought up to date
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            const uint8_t* out = rowPtr(src, srcStep, static_cast<ptrdiff_t>(y) - 1 - anchor.y) + left;
            const uint8_t* in = rowPtr(src, srcStep, static_cast<ptrdiff_t>(y) - anchor.y + mh - 1) + left;
            for (int c = 0; c < ncols; ++c) {
                --h.fineOf(c)[out[c]];
                --h.coarseOf(c)[out[c] >> 4];
                ++h.fineOf(c)[in[c]];
                ++h.coarseOf(c)[in[c] >> 4];
            }
        }
        std::fill_n(kFine, 256, Count(0));
        std::fill_n(kCoarse, 16, Count(0));
        for (int c = 0; c < mw; ++c) {
            const Count* f = h.fineOf(c);
            const Count* g = h.coarseOf(c);
            for (int b = 0; b < 256; ++b)
                kFine[b] += f[b];
            for (int b = 0; b < 16; ++b)
                kCoarse[b] += g[b];
        }
        std::fill_n(synced, 16, 0);
        uint8_t* d = rowPtr(dst, dstStep, y) + x0;
        for (int x = 0; x < xw; ++x) {
            int seen = 0, b = 0;
            while (seen + static_cast<int>(kCoarse[b]) <= rank)
                seen += kCoarse[b++];
            Count* seg = kFine + b * 16;
            const int dx = x - synced[b];
            if (dx >= mw) {
                std::fill_n(seg, 16, Count(0));
                for (int c = x; c < x + mw; ++c) {
                    const Count* f = h.fineOf(c) + b * 16;
                    for (int i = 0; i < 16; ++i)
                        seg[i] += f[i];
                }
            } else {
                for (int c = synced[b]; c < x; ++c) {
                    const Count* gone = h.fineOf(c) + b * 16;
                    const Count* come = h.fineOf(c + mw) + b * 16;
                    for (int i = 0; i < 16; ++i)
                        seg[i] = static_cast<Count>(seg[i] + come[i] - gone[i]);
                }
            }
            synced[b] = x;
            int v = 0;
            while (seen + static_cast<int>(seg[v]) <= rank)
                seen += seg[v++];
            d[x] = static_cast<uint8_t>(b * 16 + v);
            if (x + 1 < xw) {
                const Count* gone = h.coarseOf(x);
                const Count* come = h.coarseOf(x + mw);
                for (int i = 0; i < 16; ++i)
                    kCoarse[i] = static_cast<Count>(kCoarse[i] + come[i] - gone[i]);
            }
        }
    }
}

template <class Count>
PixStatus median(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, PixSize roi, PixSize mask,
                 PixPoint anchor) {
    const int xwMax = std::min(roi.width, kStripWidth);
    const size_t ncols = static_cast<size_t>(xwMax) + mask.width - 1;
    const size_t bytes = sizeof(Count) * (256 + 16) * ncols;
    Count* work = static_cast<Count*>(allocWork(bytes));
    if (work == nullptr)
        return PIX_ERR_MEM_ALLOC;
    MedianStrip<Count> h{static_cast<int>(ncols), work, work + 256 * ncols};
    for (int x0 = 0; x0 < roi.width; x0 += kStripWidth)
        medianStrip<Count>(src, srcStep, dst, dstStep, roi.height, x0, std::min(kStripWidth, roi.width - x0), mask,
                           anchor, h);
    freeWork(work);
    return PIX_OK;
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" PixStatus ippiFilterMedian_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                             PixSize dstRoiSize, PixSize maskSize, PixPoint anchor) {
    if (PixStatus s = checkPlane<uint8_t, 1>(pDst, dstStep, dstRoiSize))
        return s;
    if (maskSize.width <= 0 || maskSize.height <= 0 || anchor.x < 0 || anchor.y < 0 || anchor.x >= maskSize.width ||
        anchor.y >= maskSize.height || maskSize.width > PIX_MAX_ALLOC_BYTES / 1024 ||
        static_cast<int64_t>(maskSize.width) * maskSize.height > INT32_MAX)
        return PIX_ERR_MASK;
    if (PixStatus s = checkPlane<uint8_t>(pSrc, srcStep, dstRoiSize,
                                          static_cast<int64_t>(dstRoiSize.width) + maskSize.width - 1))
        return s;
    // Counts fit 16 bits while the mask holds at most 65535 samples.
    if (static_cast<int64_t>(maskSize.width) * maskSize.height <= 65535)
        return median<uint16_t>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
    return median<uint32_t>(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor);
}
