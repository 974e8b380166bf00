// Zoom about a centre (integer grid) and square-pixel resize, with nearest, linear, cubic and
// super-sampling interpolation. Both resizes share one engine: per destination column and row a tap
// (source indices and weights) is computed once, then rows are resampled from the taps.
#include "pixkern/Bands.h"
#include "pixkern/PixPlane.h"
#include "pixkern/Pixkern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace pixkern {

namespace {

constexpr double kMinFactor = 1e-9;
constexpr double kMaxFactor = 1e9;
// Mapped coordinates this close to a whole number are taken as that number, so that rounding in the
// mapping never moves an exact grid point into the neighbouring cell.
constexpr double kSnap = 1e-7;

// Source indices and weights of one destination column or row. Nearest: i[0]. Linear: i[0..1] with
// w[0..1]. Cubic: i[0..3] with w[0..3]. Super-sampling: cells i[0] to i[1], weights w[0] (first cell)
// and w[1] (last cell), weight 1 for the cells between, w[2] = 1 / footprint length.
struct Tap {
    int i[4];
    double w[4];
};

// How destination coordinates map to source coordinates along one axis.
struct AxisMap {
    bool squarePixel; // false: integer grid, u = (X - half) / factor + origin; true: square pixels
    double factor;
    double half;   // integer grid: half the destination size
    double origin; // integer grid: the centre; square pixels: the shift
};

// The points of destination coordinate X, in source coordinates: t decides inside and nearest,
// p is the interpolation point, [a, b) the footprint for super-sampling.
struct AxisPoint {
    double t, p, a, b;
};

double snap(double v) {
    const double r = std::nearbyint(v);
    return std::fabs(v - r) < kSnap ? r : v;
}

AxisPoint mapPoint(const AxisMap& m, double X) {
    if (!m.squarePixel) {
        const double u = snap((X - m.half) / m.factor + m.origin);
        return {u, u, u, snap((X + 1.0 - m.half) / m.factor + m.origin)};
    }
    const double c = (X + 0.5 - m.origin) / m.factor;
    return {snap(c), snap(c - 0.5), snap((X - m.origin) / m.factor), snap((X + 1.0 - m.origin) / m.factor)};
}

// Cubic convolution kernel (Keys, a = -0.5).
double cubicWeight(double x) {
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x <= 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
    return 0.0;
}

// Builds the taps of the destination coordinates start .. start + n - 1 whose mapped point lies in the
// source footprint [lo, lo + len). The inside coordinates are contiguous (the mapping increases);
// first is the offset of the first of them and the count is returned.
int buildAxis(const AxisMap& m, int start, int n, int lo, int len, int interpolation, Tap* taps, int& first) {
    const double flo = lo, fhi = static_cast<double>(lo) + len;
    const int last = lo + len - 1;
    auto clampIndex = [&](double v) { return static_cast<int>(std::clamp(v, flo, static_cast<double>(last))); };
    first = 0;
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const AxisPoint pt = mapPoint(m, static_cast<double>(start) + k);
        if (!(pt.t >= flo && pt.t < fhi)) {
            if (count > 0)
                break;
            continue;
        }
        if (count == 0)
            first = k;
        Tap& tap = taps[count++];
        tap = Tap{};
        switch (interpolation) {
        case PIX_INTER_NN:
            tap.i[0] = static_cast<int>(std::floor(pt.t));
            break;
        case PIX_INTER_LINEAR: {
            const double fp = std::floor(pt.p), f = pt.p - fp;
            tap.i[0] = clampIndex(fp), tap.i[1] = clampIndex(fp + 1.0);
            tap.w[0] = 1.0 - f, tap.w[1] = f;
            break;
        }
        case PIX_INTER_CUBIC: {
            const double fp = std::floor(pt.p), f = pt.p - fp;
            for (int j = 0; j < 4; ++j) {
                tap.i[j] = clampIndex(fp - 1.0 + j);
                tap.w[j] = cubicWeight(f + 1.0 - j);
            }
            break;
        }
        default: { // PIX_INTER_SUPER
            // The part of the footprint beyond either edge counts for the edge cell.
            const double extraL = std::max(0.0, std::min(pt.b, flo) - pt.a);
            const double extraR = std::max(0.0, pt.b - std::max(pt.a, fhi));
            const double ac = std::max(pt.a, flo), bc = std::min(pt.b, fhi);
            const int i0 = clampIndex(std::floor(ac)), i1 = clampIndex(std::ceil(bc) - 1.0);
            tap.i[0] = i0, tap.i[1] = i1;
            if (i0 >= i1) {
                tap.i[1] = i0;
                tap.w[0] = (bc - ac) + extraL + extraR;
            } else {
                tap.w[0] = (i0 + 1.0 - ac) + extraL;
                tap.w[1] = (bc - i1) + extraR;
            }
            tap.w[2] = 1.0 / (pt.b - pt.a);
            break;
        }
        }
    }
    return count;
}

// The taps of a destination of width W and height H, in bytes (with room to align them).
int64_t workBytes(int64_t W, int64_t H) {
    return (W + H) * static_cast<int64_t>(sizeof(Tap)) + static_cast<int64_t>(alignof(Tap));
}

struct Work {
    Tap* tx;
    Tap* ty;
};

Work carve(uint8_t* buffer, int W) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t aligned = (p + alignof(Tap) - 1) / alignof(Tap) * alignof(Tap);
    Tap* tx = reinterpret_cast<Tap*>(buffer + (aligned - p));
    return {tx, tx + W};
}

// Source samples one destination sample reads.
int TapsOf(int interpolation) {
    return interpolation == PIX_INTER_CUBIC ? 16 : interpolation == PIX_INTER_LINEAR ? 4 : 1;
}

// The source rows a resample reads. Plain: the image's own rows. Through a palette: 16-bit rows looked up
// into display bytes on the way, a few rows at a time into a small ring, so that the display image is never
// made whole; the bytes are the ones the palette pass over the whole image gives.
template <class T> struct PlainRows {
    const T* src;
    int step;
    void prepare(int, int) {}
    const T* operator()(int j) const { return rowPtr(src, step, j); }
};

struct PaletteRows {
    const uint16_t* src;
    int step;
    int width;         // samples a row holds (from column 0)
    const uint8_t* table;
    uint16_t mask;
    uint8_t* ring;     // capacity rows of width bytes; source row j lives at slot j % capacity
    int capacity;
    int first = 0, count = 0; // the rows [first, first + count) are in the ring

    // Makes the rows lo .. hi readable (lo never falls: the taps rise).
    void prepare(int lo, int hi) {
        const int drop = std::min(count, std::max(0, lo - first));
        first += drop;
        count -= drop;
        if (count == 0)
            first = lo;
        for (; first + count <= hi; ++count) {
            const int j = first + count;
            paletteRows(rowPtr(src, step, j), step, ring + static_cast<ptrdiff_t>(j % capacity) * width, width,
                        width, 0, 1, table, mask);
        }
    }
    const uint8_t* operator()(int j) const { return ring + static_cast<ptrdiff_t>(j % capacity) * width; }
};

// The source rows one destination row's tap reads.
void rowSpan(const Tap& t, int interpolation, int& lo, int& hi) {
    switch (interpolation) {
    case PIX_INTER_NN: lo = hi = t.i[0]; return;
    case PIX_INTER_LINEAR: lo = std::min(t.i[0], t.i[1]), hi = std::max(t.i[0], t.i[1]); return;
    case PIX_INTER_CUBIC: lo = *std::min_element(t.i, t.i + 4), hi = *std::max_element(t.i, t.i + 4); return;
    default: lo = std::min(t.i[0], t.i[1]), hi = std::max(t.i[0], t.i[1]); return;
    }
}

// A palette for the resample's source: the 16-bit samples, the table and its bits.
struct Palette {
    const uint16_t* src;
    int step;
    const uint8_t* table;
    uint16_t mask;
};

// Builds both axes and resamples; super-sampling takes its column sums from memory of its own.
template <class T, int C>
PixStatus run(const T* src, int srcStep, PixRect srcRoi, T* dst, int dstStep, PixRect dstRect, const AxisMap& mx,
              const AxisMap& my, int interpolation, const Work& w, const Palette* palette = nullptr) {
    int xFirst = 0, yFirst = 0;
    const int nx = buildAxis(mx, dstRect.x, dstRect.width, srcRoi.x, srcRoi.width, interpolation, w.tx, xFirst);
    const int ny = buildAxis(my, dstRect.y, dstRect.height, srcRoi.y, srcRoi.height, interpolation, w.ty, yFirst);
    if (nx == 0 || ny == 0)
        return PIX_OK;
    // Large resizes (a full-field mammogram zoomed to fit the screen reads some 20 million samples) run in
    // bands of destination rows; super-sampling gives each band column sums of its own.
    const bool super = interpolation == PIX_INTER_SUPER;
    const size_t span = super ? static_cast<size_t>(w.tx[nx - 1].i[1] - w.tx[0].i[0] + 1) * C : 0;
    const int64_t reads = super ? static_cast<int64_t>(span) * (w.ty[ny - 1].i[1] - w.ty[0].i[0] + 1)
                                : static_cast<int64_t>(nx) * ny * C * TapsOf(interpolation);
    unsigned bands = bandCount(reads, ny);
    // Each band's sums start on a 64-byte boundary.
    const size_t bandBytes = (span * (sizeof(double) + sizeof(uint32_t)) + 63) / 64 * 64;
    void* sums = nullptr;
    if (super) {
        sums = allocWork(bandBytes * bands);
        if (sums == nullptr && bands > 1) {
            bands = 1;
            sums = allocWork(bandBytes);
        }
        if (sums == nullptr)
            return PIX_ERR_MEM_ALLOC;
    }
    // Through a palette each band keeps a ring of as many looked-up rows as one destination row reads.
    int ringRows = 0;
    const int rowWidth = srcRoi.x + srcRoi.width;
    void* rings = nullptr;
    if constexpr (std::is_same_v<T, uint8_t> && C == 1) {
        if (palette) {
            for (int r = 0; r < ny; ++r) {
                int lo = 0, hi = 0;
                rowSpan(w.ty[r], interpolation, lo, hi);
                ringRows = std::max(ringRows, hi - lo + 1);
            }
            rings = allocWork(static_cast<size_t>(ringRows) * rowWidth * bands);
            if (rings == nullptr) {
                freeWork(sums);
                return PIX_ERR_MEM_ALLOC;
            }
        }
    }
    runBands(bands, ny, [&](unsigned k, int first, int last) {
        double* col = nullptr;
        uint32_t* colInt = nullptr;
        if (super) {
            col = reinterpret_cast<double*>(static_cast<uint8_t*>(sums) + bandBytes * static_cast<size_t>(k));
            colInt = reinterpret_cast<uint32_t*>(col + span);
        }
        if constexpr (std::is_same_v<T, uint8_t> && C == 1) {
            if (palette) {
                PaletteRows rows{palette->src, palette->step, rowWidth, palette->table, palette->mask,
                                 static_cast<uint8_t*>(rings) + static_cast<size_t>(ringRows) * rowWidth * k,
                                 ringRows};
                resample<T, C>(rows, dst, dstStep, dstRect.x, dstRect.y, w.tx, nx, xFirst, w.ty + first,
                               last - first, yFirst + first, interpolation, col, colInt);
                return;
            }
        }
        resample<T, C>(PlainRows<T>{src, srcStep}, dst, dstStep, dstRect.x, dstRect.y, w.tx, nx, xFirst,
                       w.ty + first, last - first, yFirst + first, interpolation, col, colInt);
    });
    freeWork(rings);
    freeWork(sums);
    return PIX_OK;
}

// Resamples the destination pixels (dstX + xFirst + k, dstY + yFirst + r), k < nx, r < ny, whose taps
// are tx[k] and ty[r]. dst addresses destination coordinate (0, 0).
// Super-sampling of one destination row: the footprint's source rows are summed column by column into
// `col` (whole rows, which vectorises; in integers while every row weighs 1), then each destination
// pixel sums its columns. `col` and `colInt` hold the source columns tx[0].i[0] .. tx[nx-1].i[1].
// The columns of a super-sampled row whose source rows all weigh 1, from their integer sums: where a pixel's
// columns weigh 1 too and its weight 1 / footprint is a power of two 2^-k, the double sum, the product and
// floor(v + 0.5) are all exact, so (sum + 2^(k-1)) >> k (at most the largest sample) is the same byte; other
// pixels take the double sum of the same integers, as the general path does.
template <class T, int C>
void superColumnsWhole(T* d, const Tap* tx, int nx, const Tap& yt, int c0, int count, const uint32_t* colInt) {
    constexpr double most = static_cast<double>(std::numeric_limits<T>::max());
    for (int k = 0; k < nx; ++k) {
        const Tap& xt = tx[k];
        const ptrdiff_t a = static_cast<ptrdiff_t>(xt.i[0] - c0) * C, b = static_cast<ptrdiff_t>(xt.i[1] - c0) * C;
        const double norm = xt.w[2] * yt.w[2];
        int exponent = 0;
        const bool whole = xt.w[0] == 1.0 && (b == a || xt.w[1] == 1.0) && norm > 0.0 && norm <= 1.0 &&
                           std::frexp(norm, &exponent) == 0.5 && exponent >= -49 &&
                           static_cast<double>((b - a) / C + 1) * count * most < 4294967296.0;
        for (int c = 0; c < C; ++c) {
            if (whole) {
                uint64_t sum = 0;
                for (ptrdiff_t q = a; q <= b; q += C)
                    sum += colInt[q + c];
                const int shift = 1 - exponent;
                const uint64_t r = shift == 0 ? sum : (sum + (uint64_t{1} << (shift - 1))) >> shift;
                d[k * C + c] = static_cast<T>(std::min<uint64_t>(r, std::numeric_limits<T>::max()));
                continue;
            }
            double h = xt.w[0] * static_cast<double>(colInt[a + c]);
            if (b > a) {
                for (ptrdiff_t q = a + C; q < b; q += C)
                    h += static_cast<double>(colInt[q + c]);
                h += xt.w[1] * static_cast<double>(colInt[b + c]);
            }
            d[k * C + c] = roundSaturate<T>(h * norm);
        }
    }
}

template <class T, int C, class Rows>
void superRow(const Rows& rows, T* d, const Tap* tx, int nx, const Tap& yt, double* col, uint32_t* colInt) {
    const int c0 = tx[0].i[0];
    const size_t span = static_cast<size_t>(tx[nx - 1].i[1] - c0 + 1) * C;
    const int count = yt.i[1] - yt.i[0] + 1;
    const bool unitRows = yt.w[0] == 1.0 && (count == 1 || yt.w[1] == 1.0) &&
                          static_cast<double>(count) * std::numeric_limits<T>::max() < 4294967296.0 &&
                          std::numeric_limits<T>::min() == 0;
    if (unitRows) {
        std::fill_n(colInt, span, 0u);
        for (int j = yt.i[0]; j <= yt.i[1]; ++j) {
            const T* s = rows(j) + static_cast<ptrdiff_t>(c0) * C;
            for (size_t q = 0; q < span; ++q)
                colInt[q] += static_cast<uint32_t>(s[q]);
        }
        superColumnsWhole<T, C>(d, tx, nx, yt, c0, count, colInt);
        return;
    } else {
        std::fill_n(col, span, 0.0);
        for (int j = yt.i[0]; j <= yt.i[1]; ++j) {
            const double wy = j == yt.i[0] ? yt.w[0] : (j == yt.i[1] ? yt.w[1] : 1.0);
            const T* s = rows(j) + static_cast<ptrdiff_t>(c0) * C;
            for (size_t q = 0; q < span; ++q)
                col[q] += wy * s[q];
        }
    }
    for (int k = 0; k < nx; ++k) {
        const Tap& xt = tx[k];
        const ptrdiff_t a = static_cast<ptrdiff_t>(xt.i[0] - c0) * C, b = static_cast<ptrdiff_t>(xt.i[1] - c0) * C;
        const double norm = xt.w[2] * yt.w[2];
        for (int c = 0; c < C; ++c) {
            double h = xt.w[0] * col[a + c];
            if (b > a) {
                for (ptrdiff_t q = a + C; q < b; q += C)
                    h += col[q + c];
                h += xt.w[1] * col[b + c];
            }
            d[k * C + c] = roundSaturate<T>(h * norm);
        }
    }
}

template <class T, int C, class Rows>
void resample(Rows rows, T* dst, int dstStep, int dstX, int dstY, const Tap* tx, int nx, int xFirst, const Tap* ty,
              int ny, int yFirst, int interpolation, double* col, uint32_t* colInt) {
    for (int r = 0; r < ny; ++r) {
        const Tap& yt = ty[r];
        int lo = 0, hi = 0;
        rowSpan(yt, interpolation, lo, hi);
        rows.prepare(lo, hi);
        T* d = rowPtr(dst, dstStep, static_cast<ptrdiff_t>(dstY) + yFirst + r) +
               (static_cast<ptrdiff_t>(dstX) + xFirst) * C;
        switch (interpolation) {
        case PIX_INTER_NN: {
            const T* s = rows(yt.i[0]);
            for (int k = 0; k < nx; ++k)
                for (int c = 0; c < C; ++c)
                    d[k * C + c] = s[static_cast<ptrdiff_t>(tx[k].i[0]) * C + c];
            break;
        }
        case PIX_INTER_LINEAR: {
            const T* s0 = rows(yt.i[0]);
            const T* s1 = rows(yt.i[1]);
            for (int k = 0; k < nx; ++k) {
                const Tap& xt = tx[k];
                const ptrdiff_t a = static_cast<ptrdiff_t>(xt.i[0]) * C, b = static_cast<ptrdiff_t>(xt.i[1]) * C;
                for (int c = 0; c < C; ++c) {
                    const double top = xt.w[0] * s0[a + c] + xt.w[1] * s0[b + c];
                    const double bottom = xt.w[0] * s1[a + c] + xt.w[1] * s1[b + c];
                    d[k * C + c] = roundSaturate<T>(yt.w[0] * top + yt.w[1] * bottom);
                }
            }
            break;
        }
        case PIX_INTER_CUBIC: {
            const T* s[4];
            for (int j = 0; j < 4; ++j)
                s[j] = rows(yt.i[j]);
            for (int k = 0; k < nx; ++k) {
                const Tap& xt = tx[k];
                for (int c = 0; c < C; ++c) {
                    double v = 0.0;
                    for (int j = 0; j < 4; ++j) {
                        double h = 0.0;
                        for (int i = 0; i < 4; ++i)
                            h += xt.w[i] * s[j][static_cast<ptrdiff_t>(xt.i[i]) * C + c];
                        v += yt.w[j] * h;
                    }
                    d[k * C + c] = roundSaturate<T>(v);
                }
            }
            break;
        }
        default: // PIX_INTER_SUPER
            superRow<T, C>(rows, d, tx, nx, yt, col, colInt);
            break;
        }
    }
}

bool knownInterpolation(int interpolation) {
    return interpolation == PIX_INTER_NN || interpolation == PIX_INTER_LINEAR || interpolation == PIX_INTER_CUBIC ||
           interpolation == PIX_INTER_SUPER;
}

PixStatus checkFactors(double xFactor, double yFactor) {
    auto ok = [](double f) { return std::isfinite(f) && f >= kMinFactor && f <= kMaxFactor; };
    return ok(xFactor) && ok(yFactor) ? PIX_OK : PIX_ERR_FACTOR;
}

// Checks shared by both resizes: the source image and its region, interpolation, factors, offsets.
template <class T, int C>
PixStatus checkResize(const T* src, PixSize srcSize, int srcStep, PixRect srcRoi, const void* dst, int interpolation,
                      double xFactor, double yFactor, double xOrigin, double yOrigin) {
    if (dst == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkSourceRegion<T, C>(src, srcStep, srcSize, srcRoi))
        return s;
    if (!knownInterpolation(interpolation))
        return PIX_ERR_INTERPOLATION;
    if (PixStatus s = checkFactors(xFactor, yFactor))
        return s;
    if (!std::isfinite(xOrigin) || !std::isfinite(yOrigin))
        return PIX_ERR_BAD_ARG;
    return PIX_OK;
}

template <class T, int C>
PixStatus resizeCenter(const T* src, PixSize srcSize, int srcStep, PixRect srcRoi, T* dst, int dstStep,
                       PixSize dstSize, double xFactor, double yFactor, double xCenter, double yCenter,
                       int interpolation, const Palette* palette = nullptr) {
    if (palette == nullptr) {
        if (PixStatus s = checkResize<T, C>(src, srcSize, srcStep, srcRoi, dst, interpolation, xFactor, yFactor,
                                            xCenter, yCenter))
            return s;
    } else if (PixStatus s = checkResize<uint16_t, C>(palette->src, srcSize, palette->step, srcRoi, dst,
                                                      interpolation, xFactor, yFactor, xCenter, yCenter)) {
        return s;
    }
    if (PixStatus s = checkPlane<T, C>(dst, dstStep, dstSize))
        return s;
    const int64_t bytes = workBytes(dstSize.width, dstSize.height);
    if (bytes > PIX_MAX_ALLOC_BYTES)
        return PIX_ERR_SIZE;
    uint8_t* buffer = static_cast<uint8_t*>(allocWork(static_cast<size_t>(bytes)));
    if (buffer == nullptr)
        return PIX_ERR_MEM_ALLOC;
    const AxisMap mx{false, xFactor, dstSize.width / 2.0, xCenter};
    const AxisMap my{false, yFactor, dstSize.height / 2.0, yCenter};
    const PixStatus status = run<T, C>(src, srcStep, srcRoi, dst, dstStep, PixRect{0, 0, dstSize.width, dstSize.height},
                                       mx, my, interpolation, carve(buffer, dstSize.width), palette);
    freeWork(buffer);
    return status;
}

template <class T, int C>
PixStatus resizeSqrPixel(const T* src, PixSize srcSize, int srcStep, PixRect srcRoi, T* dst, int dstStep,
                         PixRect dstRoi, double xFactor, double yFactor, double xShift, double yShift,
                         int interpolation, uint8_t* buffer) {
    if (buffer == nullptr)
        return PIX_ERR_NULL_PTR;
    if (PixStatus s = checkResize<T, C>(src, srcSize, srcStep, srcRoi, dst, interpolation, xFactor, yFactor, xShift,
                                        yShift))
        return s;
    if (PixStatus s = checkDestinationRect<T, C>(dst, dstStep, dstRoi))
        return s;
    const AxisMap mx{true, xFactor, 0.0, xShift};
    const AxisMap my{true, yFactor, 0.0, yShift};
    return run<T, C>(src, srcStep, srcRoi, dst, dstStep, dstRoi, mx, my, interpolation, carve(buffer, dstRoi.width));
}

} // namespace

} // namespace pixkern

using namespace pixkern;

extern "C" {

PixStatus ippiResizeCenter_8u_C1R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi, uint8_t* pDst,
                                  int dstStep, PixSize dstRoiSize, double xFactor, double yFactor, double xCenter,
                                  double yCenter, int interpolation) {
    return resizeCenter<uint8_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                                    xCenter, yCenter, interpolation);
}

PixStatus ippiResizeCenter_16u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                   uint16_t* pDst, int dstStep, PixSize dstRoiSize, double xFactor, double yFactor,
                                   double xCenter, double yCenter, int interpolation) {
    return resizeCenter<uint16_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                                     xCenter, yCenter, interpolation);
}

PixStatus pixResizeCenterPalette_16u8u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                           const uint8_t* pTable, int nBitSize, uint8_t* pDst, int dstStep,
                                           PixSize dstRoiSize, double xFactor, double yFactor, double xCenter,
                                           double yCenter, int interpolation) {
    if (pTable == nullptr)
        return PIX_ERR_NULL_PTR;
    if (nBitSize < 1 || nBitSize > 16)
        return PIX_ERR_SIZE;
    const Palette palette{pSrc, srcStep, pTable, static_cast<uint16_t>((1u << nBitSize) - 1u)};
    return resizeCenter<uint8_t, 1>(nullptr, srcSize, 0, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                                    xCenter, yCenter, interpolation, &palette);
}

PixStatus ippiResizeCenter_8u_C3R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi, uint8_t* pDst,
                                  int dstStep, PixSize dstRoiSize, double xFactor, double yFactor, double xCenter,
                                  double yCenter, int interpolation) {
    return resizeCenter<uint8_t, 3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize, xFactor, yFactor,
                                    xCenter, yCenter, interpolation);
}

PixStatus ippiResizeSqrPixel_8u_C1R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                    uint8_t* pDst, int dstStep, PixRect dstRoi, double xFactor, double yFactor,
                                    double xShift, double yShift, int interpolation, uint8_t* pBuffer) {
    return resizeSqrPixel<uint8_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor,
                                      xShift, yShift, interpolation, pBuffer);
}

PixStatus ippiResizeSqrPixel_16u_C1R(const uint16_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                     uint16_t* pDst, int dstStep, PixRect dstRoi, double xFactor, double yFactor,
                                     double xShift, double yShift, int interpolation, uint8_t* pBuffer) {
    return resizeSqrPixel<uint16_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor,
                                       xShift, yShift, interpolation, pBuffer);
}

PixStatus ippiResizeSqrPixel_16s_C1R(const int16_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                     int16_t* pDst, int dstStep, PixRect dstRoi, double xFactor, double yFactor,
                                     double xShift, double yShift, int interpolation, uint8_t* pBuffer) {
    return resizeSqrPixel<int16_t, 1>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor,
                                      xShift, yShift, interpolation, pBuffer);
}

PixStatus ippiResizeSqrPixel_8u_C3R(const uint8_t* pSrc, PixSize srcSize, int srcStep, PixRect srcRoi,
                                    uint8_t* pDst, int dstStep, PixRect dstRoi, double xFactor, double yFactor,
                                    double xShift, double yShift, int interpolation, uint8_t* pBuffer) {
    return resizeSqrPixel<uint8_t, 3>(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, xFactor, yFactor,
                                      xShift, yShift, interpolation, pBuffer);
}

PixStatus ippiResizeSqrPixelGetBufSize(PixSize dstSize, int nChannel, int interpolation, int* pBufferSize) {
    if (pBufferSize == nullptr)
        return PIX_ERR_NULL_PTR;
    if (dstSize.width <= 0 || dstSize.height <= 0)
        return PIX_ERR_SIZE;
    if (nChannel != 1 && nChannel != 3)
        return PIX_ERR_BAD_ARG;
    if (!knownInterpolation(interpolation))
        return PIX_ERR_INTERPOLATION;
    const int64_t bytes = workBytes(dstSize.width, dstSize.height);
    if (bytes > PIX_MAX_ALLOC_BYTES)
        return PIX_ERR_SIZE;
    *pBufferSize = static_cast<int>(bytes);
    return PIX_OK;
}

} // extern "C"
