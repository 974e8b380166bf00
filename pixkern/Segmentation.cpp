// Thresholds, Otsu's threshold, connected-marker labelling and counting in a range.
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cstring>

namespace pixkern {

namespace {

template <class T>
PixStatus thresholdGT(const T* src, int srcStep, T* dst, int dstStep, PixSize roi, T threshold, T value) {
    return mapSamples(src, srcStep, dst, dstStep, roi, [=](T v) { return v > threshold ? value : v; });
}

// 256-bit unsigned integers, only as far as Otsu's exact comparison needs them.
struct U256 {
    uint64_t w[4]; // least significant first
};

using U128 = unsigned __int128;

U256 mul128(U128 a, U128 b) {
    const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
    const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
    U256 r{};
    const uint64_t parts[2][2] = {{a0, a1}, {b0, b1}};
    for (int i = 0; i < 2; ++i) {
        U128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            const U128 t = static_cast<U128>(parts[0][i]) * parts[1][j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
        r.w[i + 2] += static_cast<uint64_t>(carry);
    }
    return r;
}

// a * b where the product fits 256 bits.
U256 mul64(const U256& a, uint64_t b) {
    U256 r{};
    U128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const U128 t = static_cast<U128>(a.w[i]) * b + carry;
        r.w[i] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }
    return r;
}

int compare(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// Otsu over a histogram of N samples with value sum S: the between-class variance of split t is
// (N * S0 - n0 * S)^2 / (N^2 * n0 * n1) with n0, S0 the count and sum of values 0..t. The common
// N^2 drops out; X^2 / D is compared by cross-multiplication, exactly.
int otsu(const uint64_t hist[256]) {
    int64_t N = 0, S = 0;
    for (int v = 0; v < 256; ++v)
        N += static_cast<int64_t>(hist[v]), S += static_cast<int64_t>(hist[v]) * v;
    int best = 0;
    U128 bestX = 0;
    uint64_t bestD = 1; // best so far is 0 / 1
    int64_t n0 = 0, s0 = 0;
    for (int t = 0; t < 256; ++t) {
        n0 += static_cast<int64_t>(hist[t]), s0 += static_cast<int64_t>(hist[t]) * t;
        const int64_t n1 = N - n0;
        if (n0 == 0 || n1 == 0)
            continue;
        const __int128 x = static_cast<__int128>(N) * s0 - static_cast<__int128>(n0) * S;
        const U128 ax = static_cast<U128>(x < 0 ? -x : x);
        const uint64_t d = static_cast<uint64_t>(n0) * static_cast<uint64_t>(n1);
        if (compare(mul64(mul128(ax, ax), bestD), mul64(mul128(bestX, bestX), d)) > 0) {
            best = t;
            bestX = ax;
            bestD = d;
        }
    }
    return best;
}

// Connected-marker labelling over runs of non-zero pixels. Pass 1 links every run to the overlapping runs
// of the row above in a union-find forest whose roots are always the smallest run index (so a root is
// its component's first run in raster order); pass 2 numbers the roots in run order; pass 3 writes each
// run's label. The work buffer holds one int per possible run plus two rows of run bounds.
struct LabelWork {
    int32_t* parent;
    int32_t* prevBounds; // start, end pairs of the row above
    int32_t* curBounds;
};

int64_t maxRunsPerRow(int width) { return (static_cast<int64_t>(width) + 1) / 2; }

int64_t labelBufferBytes(PixSize roi) {
    const int64_t runs = maxRunsPerRow(roi.width);
    return 4 * runs * roi.height + 16 * runs + static_cast<int64_t>(alignof(int32_t));
}

LabelWork carveLabelWork(uint8_t* buffer, PixSize roi) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t aligned = (p + alignof(int32_t) - 1) / alignof(int32_t) * alignof(int32_t);
    int32_t* base = reinterpret_cast<int32_t*>(buffer + (aligned - p));
    const int64_t runs = maxRunsPerRow(roi.width);
    int32_t* parent = base;
    int32_t* prev = parent + runs * roi.height;
    return {parent, prev, prev + 2 * runs};
}

// The runs of non-zero pixels of a row as start, end pairs; answers their count.
int findRuns(const uint8_t* row, int width, int32_t* bounds) {
    int n = 0;
    for (int x = 0; x < width;) {
        if (row[x] == 0) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && row[x] != 0)
            ++x;
        bounds[2 * n] = start;
        bounds[2 * n + 1] = x - 1;
        ++n;
    }
    return n;
}

int32_t findRoot(int32_t* parent, int32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

void unite(int32_t* parent, int32_t a, int32_t b) {
    a = findRoot(parent, a), b = findRoot(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

int labelMarkers(uint8_t* img, int step, PixSize roi, int minLabel, int maxLabel, int norm, LabelWork w) {
    const int touch = norm == PIX_NORM_INF ? 1 : 0; // diagonal neighbours join under the infinity norm
    int32_t runCount = 0;
    int32_t prevBase = 0;
    int prevN = 0;
    for (int y = 0; y < roi.height; ++y) {
        const int n = findRuns(rowPtr(img, step, y), roi.width, w.curBounds);
        const int32_t base = runCount;
        for (int r = 0; r < n; ++r)
            w.parent[base + r] = base + r;
        runCount += n;
        int i = 0;
        for (int r = 0; r < n; ++r) {
            const int32_t cs = w.curBounds[2 * r], ce = w.curBounds[2 * r + 1];
            while (i < prevN && w.prevBounds[2 * i + 1] + touch < cs)
                ++i;
            for (int j = i; j < prevN && w.prevBounds[2 * j] <= ce + touch; ++j)
                unite(w.parent, base + r, prevBase + j);
        }
        std::swap(w.prevBounds, w.curBounds);
        prevBase = base;
        prevN = n;
    }
    // Roots in run order are the components in raster order of their first pixel; parent[id] < id for
    // every other run, so its entry already holds its component's label when id is reached.
    const int cap = maxLabel - minLabel + 1;
    int components = 0;
    for (int32_t id = 0; id < runCount; ++id) {
        if (w.parent[id] == id) {
            w.parent[id] = minLabel + std::min(components, cap - 1);
            ++components;
        } else {
            w.parent[id] = w.parent[w.parent[id]];
        }
    }
    int32_t id = 0;
    for (int y = 0; y < roi.height; ++y) {
        uint8_t* row = rowPtr(img, step, y);
        const int n = findRuns(row, roi.width, w.curBounds);
        for (int r = 0; r < n; ++r, ++id)
            std::fill(row + w.curBounds[2 * r], row + w.curBounds[2 * r + 1] + 1, static_cast<uint8_t>(w.parent[id]));
    }
    return std::min(components, cap);
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

PixStatus ippiThreshold_GTVal_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize,
                                     uint8_t threshold, uint8_t value) {
    return thresholdGT(pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}

PixStatus ippiThreshold_GTVal_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                      PixSize roiSize, uint16_t threshold, uint16_t value) {
    return thresholdGT(pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}

PixStatus ippiThreshold_GTVal_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                      PixSize roiSize, int16_t threshold, int16_t value) {
    return thresholdGT(pSrc, srcStep, pDst, dstStep, roiSize, threshold, value);
}

PixStatus ippiThreshold_LTValGTVal_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          PixSize roiSize, uint8_t thresholdLT, uint8_t valueLT,
                                          uint8_t thresholdGT, uint8_t valueGT) {
    if (thresholdLT > thresholdGT)
        return PIX_ERR_THRESHOLD;
    return mapSamples(pSrc, srcStep, pDst, dstStep, roiSize, [=](uint8_t v) {
        return v < thresholdLT ? valueLT : (v > thresholdGT ? valueGT : v);
    });
}

PixStatus ippiComputeThreshold_Otsu_8u_C1R(const uint8_t* pSrc, int srcStep, PixSize roiSize, uint8_t* pThreshold) {
    if (pThreshold == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<uint8_t, 1>(pSrc, srcStep, roiSize))
        return s;
    if (static_cast<int64_t>(roiSize.width) * roiSize.height > INT32_MAX)
        return PIX_ERR_SIZE;
    // Four interleaved histograms avoid back-to-back increments of one counter.
    uint32_t part[4][256] = {};
    uint64_t hist[256] = {};
    for (int y = 0; y < roiSize.height; ++y) {
        const uint8_t* s = rowPtr(pSrc, srcStep, y);
        int x = 0;
        for (; x + 4 <= roiSize.width; x += 4) {
            ++part[0][s[x]];
            ++part[1][s[x + 1]];
            ++part[2][s[x + 2]];
            ++part[3][s[x + 3]];
        }
        for (; x < roiSize.width; ++x)
            ++part[0][s[x]];
        // Fold into 64 bits before any counter could pass 2^32 - 1.
        if ((y & 255) == 255 || y + 1 == roiSize.height) {
            for (int k = 0; k < 4; ++k)
                for (int v = 0; v < 256; ++v)
                    hist[v] += part[k][v];
            std::memset(part, 0, sizeof(part));
        }
    }
    *pThreshold = static_cast<uint8_t>(otsu(hist));
    return PIX_OK;
}

PixStatus ippiLabelMarkersGetBufferSize_8u_C1R(PixSize roiSize, int* pBufSize) {
    if (pBufSize == nullptr)
        return PIX_ERR_NULL_PTR;
    if (roiSize.width <= 0 || roiSize.height <= 0)
        return PIX_ERR_SIZE;
    const int64_t bytes = labelBufferBytes(roiSize);
    if (bytes > PIX_MAX_ALLOC_BYTES)
        return PIX_ERR_SIZE;
    *pBufSize = static_cast<int>(bytes);
    return PIX_OK;
}

PixStatus ippiLabelMarkers_8u_C1IR(uint8_t* pMarker, int markerStep, PixSize roiSize, int minLabel, int maxLabel,
                                   int norm, int* pNumber, uint8_t* pBuffer) {
    if (pNumber == nullptr || pBuffer == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<uint8_t, 1>(pMarker, markerStep, roiSize))
        return s;
    if (labelBufferBytes(roiSize) > PIX_MAX_ALLOC_BYTES)
        return PIX_ERR_SIZE;
    if (minLabel < 1 || maxLabel > 254 || minLabel > maxLabel)
        return PIX_ERR_LABEL;
    if (norm != PIX_NORM_INF && norm != PIX_NORM_L1)
        return PIX_ERR_NORM;
    *pNumber = labelMarkers(pMarker, markerStep, roiSize, minLabel, maxLabel, norm, carveLabelWork(pBuffer, roiSize));
    return PIX_OK;
}

PixStatus ippiCountInRange_8u_C1R(const uint8_t* pSrc, int srcStep, PixSize roiSize, int* pCounts,
                                  uint8_t lowerBound, uint8_t upperBound) {
    if (pCounts == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkPlane<uint8_t, 1>(pSrc, srcStep, roiSize))
        return s;
    if (static_cast<int64_t>(roiSize.width) * roiSize.height > INT32_MAX)
        return PIX_ERR_SIZE;
    if (lowerBound > upperBound)
        return PIX_ERR_THRESHOLD;
    int64_t count = 0;
    for (int y = 0; y < roiSize.height; ++y) {
        const uint8_t* s = rowPtr(pSrc, srcStep, y);
        int rowCount = 0;
        for (int x = 0; x < roiSize.width; ++x)
            rowCount += (s[x] >= lowerBound) & (s[x] <= upperBound);
        count += rowCount;
    }
    *pCounts = static_cast<int>(count);
    return PIX_OK;
}

} // extern "C"
