// Level-table lookup. The level table is first expanded into a direct table over every value of the
// sample type (256 or 65536 entries), so the pass over the image is one load per sample.
#include "pixkern/Bands.h"
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

namespace pixkern {

namespace {

// Held in 64 bits so that differences of sample values cannot overflow. For int16_t the range is
// 32767 - (-32768) + 1 = 65536.
template <class T> constexpr int64_t kTypeMin = std::numeric_limits<T>::min();
template <class T> constexpr int64_t kTypeMax = std::numeric_limits<T>::max();
template <class T> constexpr size_t kTypeRange = static_cast<size_t>(kTypeMax<T> - kTypeMin<T> + 1);

PixStatus checkLevels(const int32_t* values, const int32_t* levels, int nLevels) {
    if (values == nullptr || levels == nullptr)
        return PIX_ERR_NULL_PTR;
    // n levels bound n - 1 intervals, so one interval needs two levels. The last entry of values
    // is never read.
    if (nLevels < 2)
        return PIX_ERR_LUT_LEVELS;
    // Equal neighbours pass: they form an empty interval, which expandTable skips.
    for (int k = 1; k < nLevels; ++k)
        if (levels[k] < levels[k - 1])
            return PIX_ERR_LUT_LEVELS;
    return PIX_OK;
}

// table[v - min] = the looked-up value of v for every value v of T.
template <class T> void expandTable(const int32_t* values, const int32_t* levels, int nLevels, T* table) {
    // Starts as the identity, so values below the first level or at and above the last one keep
    // their own value.
    for (size_t i = 0; i < kTypeRange<T>; ++i)
        table[i] = static_cast<T>(kTypeMin<T> + static_cast<int64_t>(i));
    for (int k = 0; k + 1 < nLevels; ++k) {
        const int64_t lo = std::max<int64_t>(levels[k], kTypeMin<T>);
        // Intervals are half-open, [levels[k], levels[k + 1]). Widening comes before the
        // subtraction because INT32_MIN - 1 would overflow 32 bits.
        const int64_t hi = std::min<int64_t>(static_cast<int64_t>(levels[k + 1]) - 1, kTypeMax<T>);
        // Empty after clamping: equal levels, or an interval outside T. For 8-bit samples, levels
        // 300 and 400 give lo = 300 and hi = 255.
        if (lo > hi)
            continue;
        std::fill(table + (lo - kTypeMin<T>), table + (hi - kTypeMin<T>) + 1, saturate<T, int64_t>(values[k]));
    }
}

// Subtracting the minimum makes signed samples usable as indices: for int16_t, -32768 maps to 0, 0
// to 32768 and 32767 to 65535. Every sample therefore lands inside the table and the pixel loops
// need no range check.
template <class T> struct TableIndex {
    // Samples of T as an index into the expanded table.
    static size_t of(T v) { return static_cast<size_t>(static_cast<int64_t>(v) - kTypeMin<T>); }
};

// The arguments are checked and the tables built before the first write, so an error return leaves
// dst untouched. values, levels and nLevels must point to C entries each, as they are indexed
// without a null test here.
template <class T, int C>
PixStatus lookup(const T* src, int srcStep, T* dst, int dstStep, PixSize roi, const int32_t* const* values,
                 const int32_t* const* levels, const int* nLevels) {
    if (PixStatus s = firstError({checkPlane<T, C>(src, srcStep, roi), checkPlane<T, C>(dst, dstStep, roi)}))
        return s;
    for (int c = 0; c < C; ++c)
        if (PixStatus s = checkLevels(values[c], levels[c], nLevels[c]))
            return s;
    std::vector<T> tables;
    // Caught here because an exception must not cross the extern "C" callers.
    try {
        tables.resize(kTypeRange<T> * C);
    } catch (const std::bad_alloc&) {
        return PIX_ERR_MEM_ALLOC;
    }
    for (int c = 0; c < C; ++c)
        expandTable<T>(values[c], levels[c], nLevels[c], tables.data() + kTypeRange<T> * c);
    const T* table = tables.data();
    for (int y = 0; y < roi.height; ++y) {
        const T* s = rowPtr(src, srcStep, y);
        T* d = rowPtr(dst, dstStep, y);
        if constexpr (C == 1) {
            for (int x = 0; x < roi.width; ++x)
                d[x] = table[TableIndex<T>::of(s[x])];
        } else {
            // x counts samples, not pixels. Channel tables lie end to end: an 8-bit sample of 10
            // in channel 2 reads entry 2 * 256 + 10 = 522.
            for (int x = 0; x < roi.width * C; x += C)
                for (int c = 0; c < C; ++c)
                    d[x + c] = table[kTypeRange<T> * c + TableIndex<T>::of(s[x + c])];
        }
    }
    return PIX_OK;
}

// The addresses of the by-value parameters serve as one-element arrays, valid until lookup
// returns. A null values or levels pointer is still caught, by checkLevels.
template <class T>
PixStatus lookup1(const T* src, int srcStep, T* dst, int dstStep, PixSize roi, const int32_t* values,
                  const int32_t* levels, int nLevels) {
    return lookup<T, 1>(src, srcStep, dst, dstStep, roi, &values, &levels, &nLevels);
}

template <class T>
PixStatus palette(const T* src, int srcStep, uint8_t* dst, int dstStep, PixSize roi, const uint8_t* table, int bits) {
    if (PixStatus s = firstError({checkPlane<T, 1>(src, srcStep, roi), checkPlane<uint8_t, 1>(dst, dstStep, roi)}))
        return s;
    if (table == nullptr)
        return PIX_ERR_NULL_PTR;
    // The upper limit is 8 or 16 by sample type, which also keeps the shift below within 32 bits.
    if (bits < 1 || bits > static_cast<int>(8 * sizeof(T)))
        return PIX_ERR_SIZE;
    using Unsigned = std::make_unsigned_t<T>;
    // Computed in unsigned int, so the full width works too: 12 bits give 4095, and 16 bits give
    // 65535.
    const Unsigned mask = static_cast<Unsigned>((1u << bits) - 1u);
    // A window change on a full-field mammogram is this pass over 20 million samples: run in bands.
    runBands(bandCount(static_cast<int64_t>(roi.width) * roi.height, roi.height), roi.height,
             [&](unsigned, int first, int last) {
                 paletteRows(src, srcStep, dst, dstStep, roi.width, first, last, table, mask);
             });
    return PIX_OK;
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

// Levels are wider than the samples so the last one can lie past 255: {0, 256} covers every
// sample, while {0, 255} leaves 255 unchanged.
PixStatus ippiLUT_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize,
                         const int32_t* pValues, const int32_t* pLevels, int nLevels) {
    return lookup1(pSrc, srcStep, pDst, dstStep, roiSize, pValues, pLevels, nLevels);
}

PixStatus ippiLUT_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, PixSize roiSize,
                          const int32_t* pValues, const int32_t* pLevels, int nLevels) {
    return lookup1(pSrc, srcStep, pDst, dstStep, roiSize, pValues, pLevels, nLevels);
}

// Levels may be negative here; covering every sample takes a first level of at most -32768 and a
// last of at least 32768.
PixStatus ippiLUT_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, PixSize roiSize,
                          const int32_t* pValues, const int32_t* pLevels, int nLevels) {
    return lookup1(pSrc, srcStep, pDst, dstStep, roiSize, pValues, pLevels, nLevels);
}

PixStatus ippiLUT_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize,
                         const int32_t* const pValues[3], const int32_t* const pLevels[3], const int nLevels[3]) {
    // lookup indexes these arrays straight away, so they are tested first; the pointers inside
    // them are left to checkLevels.
    if (pValues == nullptr || pLevels == nullptr || nLevels == nullptr)
        return PIX_ERR_NULL_PTR;
    return lookup<uint8_t, 3>(pSrc, srcStep, pDst, dstStep, roiSize, pValues, pLevels, nLevels);
}

PixStatus ippiLUTPalette_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize,
                                const uint8_t* pTable, int nBitSize) {
    return palette(pSrc, srcStep, pDst, dstStep, roiSize, pTable, nBitSize);
}

// nBitSize may be 1 to 16 here, against 1 to 8 for the 8-bit source, since palette takes the limit
// from the source type.
PixStatus ippiLUTPalette_16u8u_C1R(const uint16_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, PixSize roiSize,
                                   const uint8_t* pTable, int nBitSize) {
    return palette(pSrc, srcStep, pDst, dstStep, roiSize, pTable, nBitSize);
}

} // extern "C"
