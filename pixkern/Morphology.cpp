// Dilation with a replicated border. A rectangular structuring element is separable: a running maximum
// along each row, then along each column, both by the van Herk / Gil-Werman scheme (block prefix and
// suffix maxima), which costs about three comparisons per sample whatever the mask size.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <new>
#include <vector>

struct PixMorphState {
    int roiWidth = 0;
    PixSize maskSize{};
    PixPoint anchor{};
    std::vector<uint8_t> mask;
    // The non-zero elements' bounding rectangle, and whether they fill it.
    PixRect box{};
    bool rectangular = false;
    // Working rows: a padded source row, its block maxima, and three blocks of box.height rows.
    std::vector<uint8_t> padded, prefix, suffix, rows, suffixCur, suffixNext;
};

namespace pixkern {

namespace {

int clampInt(int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<int64_t>(v, lo, hi)); }

// out[x] = max of src(clamp(x + off + i)) for i < k, x < width: a padded copy of the row, then block
// prefix and suffix maxima over blocks of k.
void rowMax(const uint8_t* row, int width, int off, int k, uint8_t* out, PixMorphState& st) {
    const int n = width + k - 1;
    uint8_t* p = st.padded.data();
    for (int q = 0; q < n; ++q)
        p[q] = row[clampInt(static_cast<int64_t>(q) + off, 0, width - 1)];
    if (k == 1) {
        std::copy_n(p, width, out);
        return;
    }
    uint8_t* g = st.prefix.data();
    uint8_t* h = st.suffix.data();
    for (int b = 0; b < n; b += k) {
        const int e = std::min(b + k, n);
        g[b] = p[b];
        for (int q = b + 1; q < e; ++q)
            g[q] = std::max(g[q - 1], p[q]);
        h[e - 1] = p[e - 1];
        for (int q = e - 2; q >= b; --q)
            h[q] = std::max(h[q + 1], p[q]);
    }
    for (int x = 0; x < width; ++x)
        out[x] = std::max(h[x], g[x + k - 1]);
}

void dilateRectangle(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, PixSize roi, PixMorphState& st) {
    const int W = roi.width, H = roi.height;
    const int k = st.box.height;
    const int offX = st.box.x - st.anchor.x, offY = st.box.y - st.anchor.y;
    const size_t w = static_cast<size_t>(W);
    uint8_t* rows = st.rows.data();
    uint8_t* cur = st.suffixCur.data();
    uint8_t* next = st.suffixNext.data();
    // Loads padded rows b*k .. b*k + k - 1 (source row clamp(p + offY)), each maximised along x, into
    // `rows`, writes their block suffix maxima into `suf` and turns `rows` into block prefix maxima.
    auto loadBlock = [&](int64_t block, uint8_t* suf) {
        for (int r = 0; r < k; ++r) {
            const int y = clampInt(block * k + r + offY, 0, H - 1);
            rowMax(rowPtr(src, srcStep, y), W, offX, st.box.width, rows + r * w, st);
        }
        std::copy_n(rows + (k - 1) * w, w, suf + (k - 1) * w);
        for (int r = k - 2; r >= 0; --r)
            for (size_t x = 0; x < w; ++x)
                suf[r * w + x] = std::max(suf[(r + 1) * w + x], rows[r * w + x]);
        for (int r = 1; r < k; ++r)
            for (size_t x = 0; x < w; ++x)
                rows[r * w + x] = std::max(rows[(r - 1) * w + x], rows[r * w + x]);
    };
    loadBlock(0, cur);
    for (int64_t block = 0; block * k < H; ++block) {
        // Output row y of this block covers padded rows y .. y + k - 1: the suffix of its own block from
        // y and the prefix of the next block up to y + k - 1.
        loadBlock(block + 1, next);
        for (int r = 0; r < k && block * k + r < H; ++r) {
            uint8_t* d = rowPtr(dst, dstStep, static_cast<ptrdiff_t>(block * k + r));
            if (r == 0) {
                std::copy_n(cur, w, d);
                continue;
            }
            const uint8_t* s = cur + r * w;
            const uint8_t* g = rows + (r - 1) * w;
            for (size_t x = 0; x < w; ++x)
                d[x] = std::max(s[x], g[x]);
        }
        std::swap(cur, next);
    }
}

// Any other mask: the maximum over its non-zero elements, row by row.
void dilateGeneral(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, PixSize roi, PixMorphState& st) {
    const int W = roi.width, H = roi.height;
    const int mw = st.maskSize.width, mh = st.maskSize.height;
    uint8_t* p = st.padded.data();
    for (int y = 0; y < H; ++y) {
        uint8_t* d = rowPtr(dst, dstStep, y);
        std::fill_n(d, W, uint8_t(0));
        for (int j = 0; j < mh; ++j) {
            const uint8_t* m = st.mask.data() + static_cast<size_t>(j) * mw;
            if (std::none_of(m, m + mw, [](uint8_t v) { return v != 0; }))
                continue;
            const uint8_t* row = rowPtr(src, srcStep, clampInt(static_cast<int64_t>(y) + j - st.anchor.y, 0, H - 1));
            for (int q = 0; q < W + mw - 1; ++q)
                p[q] = row[clampInt(static_cast<int64_t>(q) - st.anchor.x, 0, W - 1)];
            for (int i = 0; i < mw; ++i)
                if (m[i] != 0)
                    for (int x = 0; x < W; ++x)
                        d[x] = std::max(d[x], p[x + i]);
        }
    }
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

PixStatus ippiMorphologyInitAlloc_8u_C1R(int roiWidth, const uint8_t* pMask, PixSize maskSize, PixPoint anchor,
                                         PixMorphState** ppState) {
    if (ppState == nullptr || pMask == nullptr)
        return PIX_ERR_NULL_PTR;
    *ppState = nullptr;
    if (roiWidth <= 0)
        return PIX_ERR_SIZE;
    if (maskSize.width <= 0 || maskSize.height <= 0 || anchor.x < 0 || anchor.y < 0 ||
        anchor.x >= maskSize.width || anchor.y >= maskSize.height)
        return PIX_ERR_MASK;
    const int64_t maskBytes = static_cast<int64_t>(maskSize.width) * maskSize.height;
    // Working rows: padded (roiWidth + mask width) and up to three blocks of mask-height rows.
    const int64_t padded = static_cast<int64_t>(roiWidth) + maskSize.width;
    if (maskBytes > PIX_MAX_ALLOC_BYTES || padded * 3 + 3 * static_cast<int64_t>(roiWidth) * maskSize.height >
                                               PIX_MAX_ALLOC_BYTES)
        return PIX_ERR_SIZE;
    PixMorphState* st = new (std::nothrow) PixMorphState;
    if (st == nullptr)
        return PIX_ERR_MEM_ALLOC;
    try {
        st->roiWidth = roiWidth;
        st->maskSize = maskSize;
        st->anchor = anchor;
        st->mask.assign(pMask, pMask + maskBytes);
        int x0 = maskSize.width, y0 = maskSize.height, x1 = -1, y1 = -1;
        int64_t nonZero = 0;
        for (int j = 0; j < maskSize.height; ++j)
            for (int i = 0; i < maskSize.width; ++i)
                if (st->mask[static_cast<size_t>(j) * maskSize.width + i] != 0) {
                    x0 = std::min(x0, i), x1 = std::max(x1, i), y0 = std::min(y0, j), y1 = std::max(y1, j);
                    ++nonZero;
                }
        if (nonZero == 0) {
            delete st;
            return PIX_ERR_MASK;
        }
        st->box = PixRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        st->rectangular = nonZero == static_cast<int64_t>(st->box.width) * st->box.height;
        st->padded.resize(static_cast<size_t>(padded));
        if (st->rectangular) {
            const size_t block = static_cast<size_t>(roiWidth) * st->box.height;
            st->prefix.resize(static_cast<size_t>(padded));
            st->suffix.resize(static_cast<size_t>(padded));
            st->rows.resize(block);
            st->suffixCur.resize(block);
            st->suffixNext.resize(block);
        }
    } catch (const std::bad_alloc&) {
        delete st;
        return PIX_ERR_MEM_ALLOC;
    }
    *ppState = st;
    return PIX_OK;
}

PixStatus ippiDilateBorderReplicate_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                           PixSize roiSize, int borderType, PixMorphState* pState) {
    if (pState == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = firstError({checkPlane<uint8_t, 1>(pSrc, srcStep, roiSize),
                                  checkPlane<uint8_t, 1>(pDst, dstStep, roiSize)}))
        return s;
    if (roiSize.width > pState->roiWidth)
        return PIX_ERR_SIZE;
    if (borderType != PIX_BORDER_REPLICATE)
        return PIX_ERR_BORDER;
    if (pState->rectangular)
        dilateRectangle(pSrc, srcStep, pDst, dstStep, roiSize, *pState);
    else
        dilateGeneral(pSrc, srcStep, pDst, dstStep, roiSize, *pState);
    return PIX_OK;
}

PixStatus ippiMorphologyFree(PixMorphState* pState) {
    delete pState;
    return PIX_OK;
}

} // extern "C"
