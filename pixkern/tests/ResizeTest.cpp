// Zoom about a centre and square-pixel resize against a direct per-pixel evaluation of the mapping and
// interpolation the header describes.
#include "pixkern/Pixkern.h"
#include "pixkern/tests/TestPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using pixtest::Plane;

namespace {

// reference() handles the super-sampling code in its default branch, so a further code listed here
// would be checked as area averaging unless it gets a case of its own there.
constexpr int kInterpolations[] = {PIX_INTER_NN, PIX_INTER_LINEAR, PIX_INTER_CUBIC, PIX_INTER_SUPER};

// Pulls a coordinate lying within 1e-7 of a whole number onto that number, so floating-point noise
// cannot tip a floor or an edge test into the neighbouring pixel. 2.99999999 becomes 3, while
// 2.9999 stays as it is.
double snapped(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 1e-7 ? r : v;
}

// The Keys cubic convolution kernel with parameter -0.5. It is 1 at distance 0 and 0 at distances
// 1 and 2, so a whole coordinate returns the sample itself. Halfway between samples the four
// weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
double keys(double t) {
    t = std::fabs(t);
    if (t <= 1)
        return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2)
        return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

// One axis of the reference: for destination coordinate X, the inside coordinate, the interpolation point
// and the footprint.
struct RefAxis {
    // t decides whether the pixel is written and which sample nearest neighbour takes, p is where
    // linear and cubic interpolate, and a to b is the stretch of source that super sampling
    // averages.
    double t, p, a, b;
};
using AxisFn = std::function<RefAxis(int)>;

// Maps the middle of the destination onto centre. The left edge of the destination pixel serves as
// t, p and a alike, with no half-pixel offset. With size 8, factor 0.5 and centre 8, X = 0 gives
// (0 - 4) / 0.5 + 8 = 0 and a footprint from 0 to 2.
AxisFn centreAxis(int size, double factor, double centre) {
    return [=](int X) {
        // Dividing by 2.0 keeps the half of an odd size: the middle of 5 pixels is 2.5, not 2.
        const double u = snapped((X - size / 2.0) / factor + centre);
        return RefAxis{u, u, u, snapped((X + 1 - size / 2.0) / factor + centre)};
    };
}

// Maps the centre of the destination pixel, X + 0.5, back to the source. p lies half a pixel below
// t because source samples sit at the centres of their cells. With factor 0.25 and shift 0, X = 0
// gives t = 2, p = 1.5 and a footprint from 0 to 4. The shift counts in destination pixels, so it
// is taken off before the division.
AxisFn squareAxis(double factor, double shift) {
    return [=](int X) {
        const double c = (X + 0.5 - shift) / factor;
        return RefAxis{snapped(c), snapped(c - 0.5), snapped((X - shift) / factor), snapped((X + 1 - shift) / factor)};
    };
}

// The expected value of destination (X, Y), channel c, or nothing when the pixel is not written.
template <class T>
std::optional<double> reference(const Plane<T>& src, PixRect roi, const RefAxis& ax, const RefAxis& ay, int c,
                                int interpolation) {
    // The region is half-open on both axes and the test uses t alone. A pixel whose t is inside is
    // written even if its interpolation neighbours or its footprint reach outside.
    if (ax.t < roi.x || ax.t >= roi.x + roi.width || ay.t < roi.y || ay.t >= roi.y + roi.height)
        return std::nullopt;
    // Neighbours outside the region repeat its border sample, even where the plane has real
    // samples there. For a region starting at column 2 and 7 wide, index 1 reads column 2 and
    // index 9 reads column 8.
    auto at = [&](long i, long j) {
        const int x = static_cast<int>(std::clamp<long>(i, roi.x, roi.x + roi.width - 1));
        const int y = static_cast<int>(std::clamp<long>(j, roi.y, roi.y + roi.height - 1));
        return static_cast<double>(src.at(x, y, c));
    };
    switch (interpolation) {
    case PIX_INTER_NN:
        return at(static_cast<long>(std::floor(ax.t)), static_cast<long>(std::floor(ay.t)));
    case PIX_INTER_LINEAR: {
        // floor is needed because p can be negative near the border: in the square mapping t = 0.2
        // gives p = -0.3. floor yields -1 and a fraction of 0.7, whereas a bare cast would yield 0
        // and a negative fraction.
        const long i = static_cast<long>(std::floor(ax.p)), j = static_cast<long>(std::floor(ay.p));
        const double fx = ax.p - i, fy = ay.p - j;
        return (1 - fy) * ((1 - fx) * at(i, j) + fx * at(i + 1, j)) + fy * ((1 - fx) * at(i, j + 1) + fx * at(i + 1, j + 1));
    }
    case PIX_INTER_CUBIC: {
        const long i = static_cast<long>(std::floor(ax.p)), j = static_cast<long>(std::floor(ay.p));
        const double fx = ax.p - i, fy = ay.p - j;
        double v = 0;
        // Covers the 4 x 4 samples from one before to two after the base sample, along the row
        // first and then down the column. The weights add up to 1, so nothing is divided out.
        // Negative weights can carry the result past the sample range; matches() clamps it.
        for (int m = -1; m <= 2; ++m) {
            double h = 0;
            for (int n = -1; n <= 2; ++n)
                h += keys(fx - n) * at(i + n, j + m);
            v += keys(fy - m) * h;
        }
        return v;
    }
    default: {
        // Every cell under the footprint, weighted by the area it shares with it.
        double v = 0;
        // ceil gives an exclusive end. A footprint from 1.5 to 3.5 touches cells 1, 2 and 3 with
        // weights 0.5, 1 and 0.5; one ending exactly at 4 does not touch cell 4.
        for (long j = static_cast<long>(std::floor(ay.a)); j < static_cast<long>(std::ceil(ay.b)); ++j) {
            const double wy = std::min(ay.b, j + 1.0) - std::max(ay.a, static_cast<double>(j));
            double h = 0;
            for (long i = static_cast<long>(std::floor(ax.a)); i < static_cast<long>(std::ceil(ax.b)); ++i)
                h += (std::min(ax.b, i + 1.0) - std::max(ax.a, static_cast<double>(i))) * at(i, j);
            v += wy * h;
        }
        // Cells beyond the region took part with the border's value, so the divisor is the full
        // footprint area, not just the part inside the region.
        return v / ((ax.b - ax.a) * (ay.b - ay.a));
    }
    }
}

// got equals expected rounded, except exactly at a rounding tie, where summation order may decide.
template <class T> bool matches(int got, double expected) {
    const double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    // Halves round up, towards positive infinity, and the result then saturates to T. For uint8_t
    // an expected 260.2 has to come out as 255.
    const double r = std::clamp(std::floor(expected + 0.5), lo, hi);
    if (got == r)
        return true;
    // At a tie both neighbours are accepted: an expected 10.5 allows 10 as well as 11. An expected
    // 10.4 has a fraction too far from one half, so 10 alone passes.
    const double frac = expected - std::floor(expected);
    return std::fabs(frac - 0.5) < 1e-6 && std::fabs(got - expected) < 0.5 + 1e-6;
}

// Runs a resize into a pre-filled destination and compares every pixel with the reference.
template <class T>
void compare(const Plane<T>& src, PixRect roi, Plane<T>& dst, PixRect dstRegion, const AxisFn& fx, const AxisFn& fy,
             int interpolation, const std::string& what) {
    // dst must come fresh from its constructor apart from the resize under test, because pixels
    // that should stay unwritten are recognised by the sentinel the plane starts with.
    const int C = src.channels();
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            const bool inRegion = x >= dstRegion.x && x < dstRegion.x + dstRegion.width && y >= dstRegion.y &&
                                  y < dstRegion.y + dstRegion.height;
            for (int c = 0; c < C; ++c) {
                // The axis functions receive coordinates counted from the corner of the region. e
                // ends up empty in two cases, a pixel outside the destination region or one that
                // maps outside the source region, and both must keep the sentinel.
                const std::optional<double> e =
                    inRegion ? reference(src, roi, fx(x - dstRegion.x), fy(y - dstRegion.y), c, interpolation)
                             : std::nullopt;
                const int got = dst.at(x, y, c);
                if (!e) {
                    ASSERT_EQ(Plane<T>::kSentinel, got) << what << " wrote outside at " << x << "," << y;
                } else {
                    ASSERT_TRUE(matches<T>(got, *e)) << what << " at " << x << "," << y << " c " << c << ": got " << got
                                                     << " expected " << *e;
                }
            }
        }
    EXPECT_TRUE(dst.paddingIntact()) << what;
}

// Picks the centre-zoom entry point for a sample type and channel count at compile time, so one
// test template serves them all. The primary template has no definition, so a pair without a
// specialization fails to compile.
template <class T, int C> struct CenterOf;
template <> struct CenterOf<uint8_t, 1> {
    static PixStatus run(const uint8_t* s, PixSize ss, int st, PixRect r, uint8_t* d, int dt, PixSize ds, double fx,
                         double fy, double cx, double cy, int i) {
        return ippiResizeCenter_8u_C1R(s, ss, st, r, d, dt, ds, fx, fy, cx, cy, i);
    }
};
template <> struct CenterOf<uint16_t, 1> {
    static PixStatus run(const uint16_t* s, PixSize ss, int st, PixRect r, uint16_t* d, int dt, PixSize ds, double fx,
                         double fy, double cx, double cy, int i) {
        return ippiResizeCenter_16u_C1R(s, ss, st, r, d, dt, ds, fx, fy, cx, cy, i);
    }
};
template <> struct CenterOf<uint8_t, 3> {
    static PixStatus run(const uint8_t* s, PixSize ss, int st, PixRect r, uint8_t* d, int dt, PixSize ds, double fx,
                         double fy, double cx, double cy, int i) {
        return ippiResizeCenter_8u_C3R(s, ss, st, r, d, dt, ds, fx, fy, cx, cy, i);
    }
};

// The same selection for the square-pixel resize, here holding the entry point itself as a
// constant function pointer that the test calls directly.
template <class T, int C> struct SqrOf;
template <> struct SqrOf<uint8_t, 1> {
    static constexpr auto fn = ippiResizeSqrPixel_8u_C1R;
};
template <> struct SqrOf<uint16_t, 1> {
    static constexpr auto fn = ippiResizeSqrPixel_16u_C1R;
};
template <> struct SqrOf<int16_t, 1> {
    static constexpr auto fn = ippiResizeSqrPixel_16s_C1R;
};
template <> struct SqrOf<uint8_t, 3> {
    static constexpr auto fn = ippiResizeSqrPixel_8u_C3R;
};

// Runs each case with each interpolation and three centres, and checks the result through
// compare(). The cases cover enlarging, reducing, a factor of 1 and unequal factors on the two
// axes.
template <class T, int C> void centreAgainstReference() {
    std::mt19937 rng(21);
    struct Case {
        int w, h, W, H;
        double fx, fy;
        PixRect roi;
    };
    // Two cases use a region smaller than their source, 7 x 8 inside 10 x 10 and 12 x 12 inside 20
    // x 20. There a read that leaves the region still finds valid samples, so it shows up as a
    // wrong value.
    const Case cases[] = {
        {1, 1, 5, 4, 3.0, 3.0, {0, 0, 1, 1}},       {9, 7, 20, 15, 2.0, 2.0, {0, 0, 9, 7}},
        {16, 12, 8, 6, 0.5, 0.5, {0, 0, 16, 12}},   {13, 9, 11, 10, 0.3, 0.77, {0, 0, 13, 9}},
        {10, 10, 31, 27, 3.25, 1.5, {2, 1, 7, 8}},  {33, 5, 12, 7, 0.37, 1.0, {0, 0, 33, 5}},
        {6, 11, 7, 13, 1.0, 1.0, {0, 0, 6, 11}},    {20, 20, 9, 9, 0.25, 0.25, {4, 4, 12, 12}},
    };
    for (const Case& k : cases)
        for (int interpolation : kInterpolations)
            for (int trial = 0; trial < 3; ++trial) {
                Plane<T> src(k.w, k.h, C, 3);
                src.randomize(rng);
                // The centre may lie up to 2 pixels outside the longer side, which pushes part of
                // the image out of the destination and leaves pixels that must stay unwritten.
                std::uniform_real_distribution<double> centre(-2.0, std::max(k.w, k.h) + 2.0);
                // The first trial puts the middle of the region at the middle of the destination;
                // the other two draw their centres at random.
                const double cx = trial == 0 ? k.roi.x + k.roi.width / 2.0 : centre(rng);
                const double cy = trial == 0 ? k.roi.y + k.roi.height / 2.0 : centre(rng);
                Plane<T> dst(k.W, k.H, C, 2);
                // The extra parentheses keep the comma in CenterOf<T, C> from being taken as a
                // separator of macro arguments.
                ASSERT_EQ(PIX_OK, (CenterOf<T, C>::run(src.data(), src.size(), src.step(), k.roi, dst.data(), dst.step(),
                                                       dst.size(), k.fx, k.fy, cx, cy, interpolation)));
                compare(src, k.roi, dst, dst.rect(), centreAxis(k.W, k.fx, cx), centreAxis(k.H, k.fy, cy),
                        interpolation,
                        "centre " + std::to_string(k.w) + "x" + std::to_string(k.h) + " interp " +
                            std::to_string(interpolation));
            }
}

TEST(PixkernResizeCenter, MatchesTheDirectEvaluation) {
    centreAgainstReference<uint8_t, 1>();
    centreAgainstReference<uint16_t, 1>();
    centreAgainstReference<uint8_t, 3>();
}

// The renderer's zoom and pan: with centre ((W/2 - x) / s, h - (H/2 - y) / s) the source's top-left
// pixel lands on (x, H - h*s - y) and the image covers exactly w*s by h*s pixels from there.
TEST(PixkernResizeCenter, SourceOriginLandsWhereTheRendererPutsIt) {
    struct Case {
        int w, h, W, H, x, y;
        double s;
    };
    const Case cases[] = {{8, 6, 40, 30, 5, 4, 2.0}, {8, 6, 41, 31, 7, 3, 2.0}, {16, 12, 20, 15, 3, 2, 0.5},
                          {16, 12, 21, 17, 0, 0, 0.5}, {10, 4, 9, 9, -3, 1, 2.0}};
    for (const Case& k : cases) {
        Plane<uint8_t> src(k.w, k.h);
        // The plane has no extra padding argument and is filled through data() as one run of w * h
        // samples. The values cycle through 1 .. 250, so adjacent samples differ and a shift by
        // one pixel is seen.
        for (int i = 0; i < k.w * k.h; ++i)
            src.data()[i] = static_cast<uint8_t>(1 + i % 250);
        Plane<uint8_t> dst(k.W, k.H);
        // In the first case cx = (20 - 5) / 2 = 7.5 and cy = 6 - (15 - 4) / 2 = 0.5. Destination
        // column 5 then maps to (5 - 20) / 2 + 7.5 = 0, and row 14 to (14 - 15) / 2 + 0.5 = 0.
        const double cx = (k.W / 2.0 - k.x) / k.s, cy = k.h - (k.H / 2.0 - k.y) / k.s;
        ASSERT_EQ(PIX_OK, ippiResizeCenter_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(), dst.step(),
                                                  dst.size(), k.s, k.s, cx, cy, PIX_INTER_NN));
        const int x0 = k.x, y0 = static_cast<int>(k.H - k.h * k.s - k.y);
        const int ew = static_cast<int>(k.w * k.s), eh = static_cast<int>(k.h * k.s);
        for (int y = 0; y < k.H; ++y)
            for (int x = 0; x < k.W; ++x) {
                const bool covered = x >= x0 && x < x0 + ew && y >= y0 && y < y0 + eh;
                // The last case starts at column -3, so the image is cut on the left: destination
                // column 0 shows source column (0 + 3) / 2 = 1.5, truncated to 1. Covered pixels
                // give non-negative offsets, so the cast acts as a floor.
                const int expected = covered ? src.at(static_cast<int>((x - x0) / k.s), static_cast<int>((y - y0) / k.s))
                                             : Plane<uint8_t>::kSentinel;
                ASSERT_EQ(expected, dst.at(x, y)) << "s " << k.s << " W " << k.W << " at " << x << "," << y;
            }
        // With a negative corner the source's first pixel has no place in the destination, and
        // at() would be asked for a column that does not exist.
        if (x0 >= 0 && y0 >= 0) {
            EXPECT_EQ(src.at(0, 0), dst.at(x0, y0));
        }
    }
}

TEST(PixkernResizeCenter, SuperSamplingByHalfAndQuarterIsTheBlockAverage) {
    std::mt19937 rng(22);
    for (int k : {2, 4}) {
        Plane<uint16_t> src(8 * k, 5 * k);
        src.randomize(rng);
        Plane<uint16_t> dst(8, 5);
        // At a factor of 1 / k each destination pixel covers exactly k x k whole source cells, so
        // the average can be computed in integers and compared without any tie allowance.
        const double s = 1.0 / k;
        // Centre chosen so that destination (0, 0) samples source (0, 0).
        ASSERT_EQ(PIX_OK, ippiResizeCenter_16u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                   dst.step(), dst.size(), s, s, 4.0 / s, 2.5 / s, PIX_INTER_SUPER));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                int64_t sum = 0;
                for (int j = 0; j < k; ++j)
                    for (int i = 0; i < k; ++i)
                        sum += src.at(x * k + i, y * k + j);
                // Adding n / 2 before the division rounds to nearest with halves going up: for n =
                // 4 a sum of 10 gives 12 / 4 = 3.
                const int64_t n = k * k;
                ASSERT_EQ((sum + n / 2) / n, dst.at(x, y)) << "1/" << k << " at " << x << "," << y;
            }
    }
}

// Resizes reading millions of samples run in bands of destination rows: a mammogram zoomed to fit is still
// the block average everywhere, and the interpolating kinds still match the direct evaluation, band seams
// included.
TEST(PixkernResizeCenter, LargeResizesInBandsEqualThePlainResult) {
    std::mt19937 rng(23);
    Plane<uint16_t> mammogram(2048, 2560);
    mammogram.randomize(rng);
    Plane<uint16_t> fit(512, 640);
    // The centre (1024, 1280) is half the source size, so destination (0, 0) maps to (0 - 256) /
    // 0.25 + 1024 = 0 and each output pixel averages its own 4 x 4 block.
    ASSERT_EQ(PIX_OK, ippiResizeCenter_16u_C1R(mammogram.data(), mammogram.size(), mammogram.step(), mammogram.rect(),
                                               fit.data(), fit.step(), fit.size(), 0.25, 0.25, 1024.0, 1280.0,
                                               PIX_INTER_SUPER));
    for (int y = 0; y < fit.height(); ++y)
        for (int x = 0; x < fit.width(); ++x) {
            int64_t sum = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    sum += mammogram.at(4 * x + i, 4 * y + j);
            ASSERT_EQ((sum + 8) / 16, fit.at(x, y)) << "at " << x << "," << y;
        }
    Plane<uint8_t> src(1200, 1100, 1, 3);
    src.randomize(rng);
    for (int interpolation : {PIX_INTER_LINEAR, PIX_INTER_CUBIC}) {
        // At 0.9 the 1200 columns shrink to 1080 inside 1100, leaving 10 unwritten columns on
        // either side. The height of 1001 is odd, so its middle lies at 500.5. compare() checks
        // the unwritten border as well as the image.
        Plane<uint8_t> dst(1100, 1001, 1, 2);
        ASSERT_EQ(PIX_OK, ippiResizeCenter_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                  dst.step(), dst.size(), 0.9, 0.9, 600.0, 550.0, interpolation));
        compare(src, src.rect(), dst, dst.rect(), centreAxis(1100, 0.9, 600.0), centreAxis(1001, 0.9, 550.0),
                interpolation, "large, interpolation " + std::to_string(interpolation));
    }
}

TEST(PixkernResizeCenter, ThroughAPaletteEqualsThePaletteThenTheZoom) {
    // The zoom reading display bytes looked up row by row against the palette pass over the whole image
    // followed by the zoom: every interpolation, zooms below and above 1 with odd sizes, an offset region,
    // a row step with padding, and an image large enough to run in bands.
    std::mt19937 rng(31);
    // 1 << 14 entries match the 14 bits passed to both palette calls below.
    std::vector<uint8_t> table(1 << 14);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>((i * 7 + i / 64) & 0xFF);
    struct Case {
        int w, h, outW, outH;
        double factor, cx, cy;
        PixRect roi;
    };
    const Case cases[] = {
        {1, 1, 3, 2, 2.5, 0.2, 0.4, {0, 0, 1, 1}},
        {301, 190, 113, 71, 0.37, 150.0, 95.0, {0, 0, 301, 190}},
        {301, 190, 400, 333, 1.7, 140.5, 90.25, {3, 5, 290, 180}},
        {57, 33, 20, 12, 0.33, 28.0, 16.0, {0, 0, 57, 33}},
        {2048, 2560, 512, 640, 0.25, 1024.0, 1280.0, {0, 0, 2048, 2560}},
        {2048, 2560, 700, 900, 0.3411, 1000.0, 1300.0, {0, 0, 2048, 2560}},
    };
    for (const Case& c : cases) {
        Plane<uint16_t> src(c.w, c.h, 1, 3);
        src.randomize(rng);
        // The two-pass result needs this intermediate plane at full source size; the fused call
        // gets the 16-bit source and the table instead.
        Plane<uint8_t> display(c.w, c.h);
        ASSERT_EQ(PIX_OK, ippiLUTPalette_16u8u_C1R(src.data(), src.step(), display.data(), display.step(), src.size(),
                                                   table.data(), 14));
        for (int interpolation : kInterpolations) {
            Plane<uint8_t> twoPasses(c.outW, c.outH, 1, 1), fused(c.outW, c.outH, 1, 1);
            ASSERT_EQ(PIX_OK, ippiResizeCenter_8u_C1R(display.data(), display.size(), display.step(), c.roi,
                                                      twoPasses.data(), twoPasses.step(), twoPasses.size(), c.factor,
                                                      c.factor, c.cx, c.cy, interpolation));
            ASSERT_EQ(PIX_OK, pixResizeCenterPalette_16u8u_C1R(src.data(), src.size(), src.step(), c.roi, table.data(),
                                                               14, fused.data(), fused.step(), fused.size(), c.factor,
                                                               c.factor, c.cx, c.cy, interpolation));
            // Both output planes carry one byte of padding per row, and the bound outW + 1 takes
            // it in, so a write there by one of the two calls shows as a difference. The bytes
            // must be identical, without the tie allowance matches() grants, because both ways
            // have to round alike.
            for (int y = 0; y < c.outH; ++y)
                for (int x = 0; x < c.outW + 1; ++x)
                    ASSERT_EQ(twoPasses.data()[static_cast<size_t>(y) * twoPasses.step() + x],
                              fused.data()[static_cast<size_t>(y) * fused.step() + x])
                        << c.w << "x" << c.h << " interpolation " << interpolation << " at " << x << "," << y;
        }
    }
    // Bad arguments answer as the zoom's own checks do, or name the table.
    Plane<uint16_t> src(8, 8);
    Plane<uint8_t> dst(4, 4);
    EXPECT_EQ(PIX_ERR_NULL_PTR, pixResizeCenterPalette_16u8u_C1R(src.data(), src.size(), src.step(), src.rect(), nullptr,
                                                                 14, dst.data(), dst.step(), dst.size(), 0.5, 0.5, 4.0,
                                                                 4.0, PIX_INTER_SUPER));
    // Each of these calls spoils one argument and keeps the others valid, so the status names that
    // argument. Here it is the bit count: 17 is more than a 16-bit sample holds.
    EXPECT_EQ(PIX_ERR_SIZE, pixResizeCenterPalette_16u8u_C1R(src.data(), src.size(), src.step(), src.rect(),
                                                             table.data(), 17, dst.data(), dst.step(), dst.size(), 0.5,
                                                             0.5, 4.0, 4.0, PIX_INTER_SUPER));
    EXPECT_EQ(PIX_ERR_NULL_PTR, pixResizeCenterPalette_16u8u_C1R(nullptr, src.size(), src.step(), src.rect(),
                                                                 table.data(), 14, dst.data(), dst.step(), dst.size(),
                                                                 0.5, 0.5, 4.0, 4.0, PIX_INTER_SUPER));
    EXPECT_EQ(PIX_ERR_INTERPOLATION,
              pixResizeCenterPalette_16u8u_C1R(src.data(), src.size(), src.step(), src.rect(), table.data(), 14,
                                               dst.data(), dst.step(), dst.size(), 0.5, 0.5, 4.0, 4.0, 3));
}

TEST(PixkernResizeCenter, UnsupportedInterpolationWritesNothing) {
    Plane<uint8_t> src(4, 4), dst(8, 8);
    src.fill(9);
    // 2 | 8 is 10: a code with a further bit set is refused whole, not reduced to a part that
    // might be supported.
    for (int code : {0, 3, 5, 6, 7, 16, -1, 2 | 8}) {
        EXPECT_EQ(PIX_ERR_INTERPOLATION, ippiResizeCenter_8u_C1R(src.data(), src.size(), src.step(), src.rect(),
                                                                 dst.data(), dst.step(), dst.size(), 2, 2, 2, 2, code))
            << code;
        // Checked after each code, so a write is reported together with the code that caused it.
        EXPECT_EQ(std::vector<int>(64, Plane<uint8_t>::kSentinel), dst.samples());
    }
    // NaN compares false with any limit, so a check that looks for values too small or too large
    // would let it through; the list therefore includes it beside the out-of-range factors. The y
    // factor stays at 1.
    for (double f : {0.0, -1.0, 1e-10, 2e9, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(PIX_ERR_FACTOR, ippiResizeCenter_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                          dst.step(), dst.size(), f, 1, 2, 2, PIX_INTER_NN))
            << f;
    EXPECT_EQ(PIX_ERR_BAD_ARG, ippiResizeCenter_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                       dst.step(), dst.size(), 1, 1, std::nan(""), 2, PIX_INTER_NN));
    // The region starts at column 1 and is 4 wide, so it ends one column past the 4-wide source.
    EXPECT_EQ(PIX_ERR_ROI, ippiResizeCenter_8u_C1R(src.data(), src.size(), src.step(), {1, 0, 4, 4}, dst.data(),
                                                   dst.step(), dst.size(), 1, 1, 2, 2, PIX_INTER_NN));
}

// Counterpart of centreAgainstReference for the square-pixel resize, which adds a destination
// region, shifts in place of a centre, and a work buffer supplied by the caller.
template <class T, int C> void squareAgainstReference() {
    std::mt19937 rng(23);
    struct Case {
        int w, h;
        PixRect roi;
        int W, H;
        PixRect region;
        double fx, fy, sx, sy;
    };
    // The first case shrinks 64 x 32 to 16 x 8. Its y shift of 4.5 is the margin (16 - 8) / 2 = 4
    // plus a half, so rows 4 to 11 are written. The third case writes to a 9 x 8 region inside a
    // 12 x 10 plane, and the pixels around it must keep the sentinel.
    const Case cases[] = {
        {512 / 8, 256 / 8, {0, 0, 64, 32}, 16, 16, {0, 0, 16, 16}, 0.25, 0.25, 0.5, 4.5}, // thumbnail fit
        {9, 7, {0, 0, 9, 7}, 20, 17, {0, 0, 20, 17}, 2.0, 2.0, 1.0, 1.5},
        {13, 9, {1, 2, 10, 6}, 12, 10, {2, 1, 9, 8}, 0.7, 1.3, -0.25, 0.75},
        {7, 7, {0, 0, 7, 7}, 7, 7, {0, 0, 7, 7}, 1.0, 1.0, 0.0, 0.0},
        {30, 3, {0, 0, 30, 3}, 11, 9, {0, 0, 11, 9}, 0.33, 2.5, 0.5, 0.5},
    };
    for (const Case& k : cases)
        for (int interpolation : kInterpolations) {
            Plane<T> src(k.w, k.h, C, 1);
            src.randomize(rng);
            Plane<T> dst(k.W, k.H, C, 3);
            int bytes = 0;
            ASSERT_EQ(PIX_OK, ippiResizeSqrPixelGetBufSize(dst.size(), C, interpolation, &bytes));
            // The spare byte lets the buffer start at data() + 1 and still have the full reported
            // size behind it.
            std::vector<uint8_t> buffer(static_cast<size_t>(bytes) + 1);
            // An odd buffer address is fine: the primitive aligns inside it.
            ASSERT_EQ(PIX_OK, (SqrOf<T, C>::fn(src.data(), src.size(), src.step(), k.roi, dst.data(), dst.step(),
                                               k.region, k.fx, k.fy, k.sx, k.sy, interpolation, buffer.data() + 1)));
            // The reference sees absolute destination coordinates: region offset 0.
            compare(src, k.roi, dst, k.region, [&](int X) { return squareAxis(k.fx, k.sx)(X + k.region.x); },
                    [&](int Y) { return squareAxis(k.fy, k.sy)(Y + k.region.y); }, interpolation,
                    "square " + std::to_string(k.w) + "x" + std::to_string(k.h) + " interp " +
                        std::to_string(interpolation));
        }
}

TEST(PixkernResizeSqrPixel, MatchesTheDirectEvaluation) {
    squareAgainstReference<uint8_t, 1>();
    squareAgainstReference<uint16_t, 1>();
    squareAgainstReference<int16_t, 1>();
    squareAgainstReference<uint8_t, 3>();
}

// The thumbnail's fit: a 512 x 256 image into 128 x 128 with s = 0.25 and shifts
// (W - s w) / 2 + 0.5, (H - s h) / 2 + 0.5 fills rows 32 to 95 and every column.
TEST(PixkernResizeSqrPixel, ThumbnailFitCoversTheCentredBand) {
    Plane<uint8_t> src(512, 256);
    // A uniform source gives 200 whatever the interpolation weights are, so the test depends just
    // on which pixels are written.
    src.fill(200);
    Plane<uint8_t> dst(128, 128);
    const double s = 0.25;
    int bytes = 0;
    ASSERT_EQ(PIX_OK, ippiResizeSqrPixelGetBufSize(dst.size(), 1, PIX_INTER_LINEAR, &bytes));
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    // The shifts come to 0.5 and 32.5. The added half cancels the half in X + 0.5, so column X
    // maps to 4 * X and row Y to 4 * (Y - 32).
    ASSERT_EQ(PIX_OK, ippiResizeSqrPixel_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(), dst.step(),
                                                dst.rect(), s, s, (128 - s * 512) * 0.5 + 0.5,
                                                (128 - s * 256) * 0.5 + 0.5, PIX_INTER_LINEAR, buffer.data()));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(y >= 32 && y < 96 ? 200 : Plane<uint8_t>::kSentinel, dst.at(x, y)) << x << "," << y;
}

TEST(PixkernResizeSqrPixel, BufferSizeAndArguments) {
    // -1 is a marker: the refused size queries must leave it alone, and it is checked once after
    // the last of them.
    int bytes = -1;
    EXPECT_EQ(PIX_ERR_SIZE, ippiResizeSqrPixelGetBufSize({0, 5}, 1, PIX_INTER_LINEAR, &bytes));
    EXPECT_EQ(PIX_ERR_BAD_ARG, ippiResizeSqrPixelGetBufSize({5, 5}, 2, PIX_INTER_LINEAR, &bytes));
    EXPECT_EQ(PIX_ERR_INTERPOLATION, ippiResizeSqrPixelGetBufSize({5, 5}, 1, 3, &bytes));
    // Both sides are valid int values, but their product does not fit in the int through which the
    // size is returned.
    EXPECT_EQ(PIX_ERR_SIZE, ippiResizeSqrPixelGetBufSize({0x7FFFFFFF, 0x7FFFFFFF}, 3, PIX_INTER_LINEAR, &bytes));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiResizeSqrPixelGetBufSize({5, 5}, 1, PIX_INTER_LINEAR, nullptr));
    EXPECT_EQ(-1, bytes);
    Plane<uint8_t> src(4, 4), dst(4, 4);
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiResizeSqrPixel_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                          dst.step(), dst.rect(), 1, 1, 0, 0, PIX_INTER_LINEAR, nullptr));
    // A region with a negative corner is a region error, whereas the next call, whose region
    // starts at 1 and runs past the right edge, is answered as a step error.
    EXPECT_EQ(PIX_ERR_ROI, ippiResizeSqrPixel_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                     dst.step(), {-1, 0, 4, 4}, 1, 1, 0, 0, PIX_INTER_LINEAR,
                                                     buffer.data()));
    EXPECT_EQ(PIX_ERR_STEP, ippiResizeSqrPixel_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                      dst.step(), {1, 0, 4, 4}, 1, 1, 0, 0, PIX_INTER_LINEAR,
                                                      buffer.data()))
        << "a destination region that reaches past the row step";
    EXPECT_EQ(PIX_ERR_INTERPOLATION, ippiResizeSqrPixel_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                               dst.step(), dst.rect(), 1, 1, 0, 0, 5, buffer.data()));
    // One check covers the refused resizes above: none of them may have written a pixel before its
    // arguments were rejected.
    EXPECT_EQ(std::vector<int>(16, Plane<uint8_t>::kSentinel), dst.samples());
}

} // namespace
