// Integer-kernel filter, 8-bit median and dilation against brute force over the neighbourhood.
#include "pixkern/Pixkern.h"
#include "pixkern/tests/TestPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using pixtest::Plane;
using pixtest::Shape;
using pixtest::describe;
using pixtest::shapes;

namespace {

// A bordered copy of src (border kw-1 wide, anchor columns left and anchor rows on top) as the renderer
// makes it, filled by a plain loop.
template <class T> Plane<T> bordered(const Plane<T>& src, PixSize k, PixPoint anchor) {
    const int C = src.channels();
    // The extra kw-1 columns and kh-1 rows give each source pixel a full window inside the plane.
    // For a width of 5 and a kernel 3 wide with anchor.x = 1, the result is 7 wide: columns 0 and
    // 1 hold source column 0, and column 6 repeats column 4.
    Plane<T> out(src.width() + k.width - 1, src.height() + k.height - 1, C, 3);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            for (int c = 0; c < C; ++c)
                out.at(x, y, c) = src.at(std::clamp(x - anchor.x, 0, src.width() - 1),
                                         std::clamp(y - anchor.y, 0, src.height() - 1), c);
    return out;
}

// The reference sum reads b.at(x + i, y + j), where b is shifted by the anchor against the source.
// The window's top left corner for output (x, y) is therefore (x, y) in b, and kernel weights are
// applied in reading order without being flipped.
template <class T, int C, class F> void checkFilter(F filter) {
    std::mt19937 rng(41);
    struct Kernel {
        int w, h;
        PixPoint anchor;
        int divisor;
        std::vector<int32_t> k;
    };
    const std::vector<Kernel> kernels = {
        {3, 3, {1, 1}, 1, {0, -1, 0, -1, 5, -1, 0, -1, 0}},   // sharpen level 1
        {3, 3, {1, 1}, 1, {-1, -1, -1, -1, 9, -1, -1, -1, -1}}, // level 2
        {5, 5, {2, 2}, 1, std::vector<int32_t>(25, -1)},        // level 3 (centre set below)
        {3, 2, {0, 1}, 3, {1, 2, 3, -4, 5, 6}},                 // asymmetric, off-centre, rounded division
        {1, 1, {0, 0}, -2, {7}},
        {4, 1, {3, 0}, 1, {2000000000, 0, 0, 1}},             // sums need 64 bits
    };
    // Each kernel is taken by value because the list is const and the 5 x 5 entry still needs its
    // centre changed.
    for (Kernel kernel : kernels) {
        // Index 12 is row 2, column 2 of the 5 x 5 kernel. Replacing -1 by 25 there makes the
        // weights add up to 1 (25 - 24), so a flat area keeps its value.
        if (kernel.w == 5)
            kernel.k[12] = 25;
        for (const Shape& s : shapes()) {
            Plane<T> src(s.width, s.height, C, s.pad);
            src.randomize(rng);
            const Plane<T> b = bordered(src, {kernel.w, kernel.h}, kernel.anchor);
            Plane<T> dst(s.width, s.height, C, 1);
            // The source pointer names the pixel that matches source (0, 0), not the start of the
            // bordered plane. The filter reads anchor.x columns to its left and anchor.y rows
            // above it, so that memory has to exist before the call.
            ASSERT_EQ(PIX_OK, filter(const_cast<Plane<T>&>(b).ptr(kernel.anchor.x, kernel.anchor.y), b.step(),
                                     dst.data(), dst.step(), dst.size(), kernel.k.data(), PixSize{kernel.w, kernel.h},
                                     kernel.anchor, kernel.divisor));
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    for (int c = 0; c < C; ++c) {
                        // A wide floating type holds the largest sums without overflow: 2000000000
                        // times 32767 is about 6.6e13, far beyond 32 bits.
                        long double sum = 0;
                        for (int j = 0; j < kernel.h; ++j)
                            for (int i = 0; i < kernel.w; ++i)
                                sum += static_cast<long double>(kernel.k[j * kernel.w + i]) * b.at(x + i, y + j, c);
                        const long double q = sum / kernel.divisor;
                        // Halves are rounded away from zero, with floor applied to the magnitude.
                        // With weight 7 and divisor -2, a sample of 1 gives -3.5 and so -4, and a
                        // sample of -1 gives 3.5 and so 4.
                        const long double r = q >= 0 ? std::floor(q + 0.5L) : -std::floor(-q + 0.5L);
                        // For integer types min() is the lowest value, so lo is -32768 for int16_t
                        // and 0 for uint8_t. The clamp runs before the cast to int, because
                        // converting an out-of-range floating value is undefined.
                        const long double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
                        ASSERT_EQ(static_cast<int>(std::clamp(r, lo, hi)), dst.at(x, y, c))
                            << describe(s) << " kernel " << kernel.w << "x" << kernel.h << " at " << x << "," << y;
                    }
            EXPECT_TRUE(dst.paddingIntact());
        }
    }
}

TEST(PixkernFilter, IntegerKernelsWithSaturation) {
    checkFilter<uint8_t, 1>(ippiFilter_8u_C1R);
    checkFilter<int16_t, 1>(ippiFilter_16s_C1R);
    checkFilter<uint8_t, 3>(ippiFilter_8u_C3R);
}

TEST(PixkernFilter, KernelArguments) {
    // A 4 x 4 output with a 3 x 3 kernel needs a 6 x 6 source, which is what src provides. The
    // calls below can then each break one rule at a time.
    Plane<uint8_t> src(6, 6), dst(4, 4);
    const int32_t k[9] = {};
    const int step = src.step();
    EXPECT_EQ(PIX_ERR_DIVISOR, ippiFilter_8u_C1R(src.ptr(1, 1), step, dst.data(), dst.step(), dst.size(), k, {3, 3},
                                                 {1, 1}, 0));
    // Anchors for a kernel 3 wide run from 0 to 2, so 3 is the first refused value. The following
    // call has an empty kernel, which gives the same error.
    EXPECT_EQ(PIX_ERR_MASK, ippiFilter_8u_C1R(src.ptr(1, 1), step, dst.data(), dst.step(), dst.size(), k, {3, 3},
                                              {3, 1}, 1));
    EXPECT_EQ(PIX_ERR_MASK, ippiFilter_8u_C1R(src.ptr(1, 1), step, dst.data(), dst.step(), dst.size(), k, {0, 3},
                                              {0, 0}, 1));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiFilter_8u_C1R(src.ptr(1, 1), step, dst.data(), dst.step(), dst.size(), nullptr,
                                                  {3, 3}, {1, 1}, 1));
    // A source row step that cannot hold a bordered row.
    EXPECT_EQ(PIX_ERR_STEP, ippiFilter_8u_C1R(src.ptr(1, 1), 5, dst.data(), dst.step(), dst.size(), k, {3, 3}, {1, 1}, 1));
    // The 16 output pixels must still hold the value they were created with: arguments are checked
    // before the first write, and a refused call leaves the destination alone.
    EXPECT_EQ(std::vector<int>(16, Plane<uint8_t>::kSentinel), dst.samples());
}

// The expected value comes from sorting each window in full, which keeps the reference independent
// of any histogram method. Ties need no special care, since equal values are interchangeable at a
// given rank.
TEST(PixkernMedian, EqualsTheRankOfTheSortedNeighbourhood) {
    std::mt19937 rng(42);
    struct Mask {
        int w, h;
        PixPoint anchor;
    };
    // The list mixes odd and even sizes and centred and corner anchors. The 4 x 6 mask has an even
    // number of samples, which settles which of the two middle values is expected, and 1 x 1 must
    // act as a copy.
    const Mask masks[] = {{9, 9, {4, 4}}, {3, 3, {1, 1}}, {1, 1, {0, 0}}, {5, 1, {2, 0}}, {4, 6, {0, 5}}, {15, 3, {7, 1}}};
    for (const Mask& m : masks)
        for (const Shape& s : shapes())
            for (int range : {3, 255}) { // few values: many ties across bins; all values: every bin
                Plane<uint8_t> src(s.width, s.height, 1, s.pad);
                src.randomize(rng, 0, range == 3 ? 3 : 255);
                // The four random values 0 to 3 are spread out to 15, 75, 135 and 195, so a window
                // holds long runs of equal values with wide gaps between them.
                if (range == 3)
                    for (int y = 0; y < s.height; ++y)
                        for (int x = 0; x < s.width; ++x)
                            src.at(x, y) = static_cast<uint8_t>(src.at(x, y) * 60 + 15);
                const Plane<uint8_t> b = bordered(src, {m.w, m.h}, m.anchor);
                Plane<uint8_t> dst(s.width, s.height, 1, 2);
                ASSERT_EQ(PIX_OK, ippiFilterMedian_8u_C1R(const_cast<Plane<uint8_t>&>(b).ptr(m.anchor.x, m.anchor.y),
                                                          b.step(), dst.data(), dst.step(), dst.size(), {m.w, m.h},
                                                          m.anchor));
                // The vector is declared outside the loops and just cleared for each pixel, so its
                // memory is reused.
                std::vector<int> window;
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x) {
                        window.clear();
                        for (int j = 0; j < m.h; ++j)
                            for (int i = 0; i < m.w; ++i)
                                window.push_back(b.at(x + i, y + j));
                        std::sort(window.begin(), window.end());
                        // The rank is (n - 1) / 2, counted from 0. For 9 samples that is index 4,
                        // the true middle; for the 24 samples of the 4 x 6 mask it is index 11,
                        // the lower of the two middle values. No average is taken.
                        ASSERT_EQ(window[(window.size() - 1) / 2], dst.at(x, y))
                            << describe(s) << " mask " << m.w << "x" << m.h << " at " << x << "," << y;
                    }
                EXPECT_TRUE(dst.paddingIntact());
            }
}

TEST(PixkernMedian, NineByNineOverSeveralStrips) {
    // Wider than one strip of column histograms, so that strip seams are crossed.
    std::mt19937 rng(43);
    Plane<uint8_t> src(600, 23);
    src.randomize(rng);
    const Plane<uint8_t> b = bordered(src, {9, 9}, {4, 4});
    Plane<uint8_t> dst(600, 23);
    ASSERT_EQ(PIX_OK, ippiFilterMedian_8u_C1R(const_cast<Plane<uint8_t>&>(b).ptr(4, 4), b.step(), dst.data(),
                                              dst.step(), dst.size(), {9, 9}, {4, 4}));
    std::vector<int> window;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 600; ++x) {
            window.clear();
            for (int j = 0; j < 9; ++j)
                for (int i = 0; i < 9; ++i)
                    window.push_back(b.at(x + i, y + j));
            // Only one rank is needed, so a partial ordering replaces the full sort for these
            // 13800 windows. Index 40 is (81 - 1) / 2, with 40 samples on either side.
            std::nth_element(window.begin(), window.begin() + 40, window.end());
            ASSERT_EQ(window[40], dst.at(x, y)) << "the 41st of 81 at " << x << "," << y;
        }
}

TEST(PixkernMedian, MaskArguments) {
    // A 4 x 4 output under a 9 x 9 mask needs 12 x 12 source pixels, so the 20 x 20 plane leaves
    // the mask arguments and the step as the sole reasons for refusal.
    Plane<uint8_t> src(20, 20), dst(4, 4);
    EXPECT_EQ(PIX_ERR_MASK, ippiFilterMedian_8u_C1R(src.ptr(4, 4), src.step(), dst.data(), dst.step(), dst.size(),
                                                    {9, 9}, {9, 4}));
    EXPECT_EQ(PIX_ERR_MASK, ippiFilterMedian_8u_C1R(src.ptr(4, 4), src.step(), dst.data(), dst.step(), dst.size(),
                                                    {0, 9}, {0, 4}));
    // The bordered row takes 4 + 9 - 1 = 12 bytes, so 11 is the largest step that must be refused.
    EXPECT_EQ(PIX_ERR_STEP, ippiFilterMedian_8u_C1R(src.ptr(4, 4), 11, dst.data(), dst.step(), dst.size(), {9, 9},
                                                    {4, 4}));
}

// Brute-force dilation with replicated borders.
Plane<uint8_t> bruteDilate(const Plane<uint8_t>& src, const std::vector<uint8_t>& mask, PixSize m, PixPoint a) {
    Plane<uint8_t> out(src.width(), src.height());
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            // Starting from 0, the lowest 8-bit value, lets the first selected pixel win or tie. A
            // mask that selects nothing would leave 0 here, but the library refuses such masks
            // when the state is made.
            int v = 0;
            // The mask is not mirrored: cell (i, j) reads the pixel at offset (i - a.x, j - a.y),
            // clamped to the image. With a 7 x 2 mask and anchor (6, 0), output x takes columns x
            // - 6 to x of rows y and y + 1.
            for (int j = 0; j < m.height; ++j)
                for (int i = 0; i < m.width; ++i)
                    if (mask[j * m.width + i] != 0)
                        v = std::max<int>(v, src.at(std::clamp(x + i - a.x, 0, src.width() - 1),
                                                    std::clamp(y + j - a.y, 0, src.height() - 1)));
            out.at(x, y) = static_cast<uint8_t>(v);
        }
    return out;
}

TEST(PixkernDilate, EqualsTheBruteForceMaximum) {
    std::mt19937 rng(44);
    struct Mask {
        PixSize size;
        PixPoint anchor;
        int holes; // 0: all ones; 1: a zero frame around ones; 2: a cross
    };
    // The 5 x 5 mask with anchor (0, 4) and a zero frame has its anchor on an unselected cell. Its
    // ones cover offsets +1 to +3 across and -3 to -1 down, so the result need not include the
    // pixel itself.
    const Mask masks[] = {{{31, 31}, {15, 15}, 0}, {{3, 3}, {1, 1}, 0}, {{1, 1}, {0, 0}, 0}, {{7, 2}, {6, 0}, 0},
                          {{1, 9}, {0, 2}, 0},     {{5, 5}, {2, 2}, 1}, {{5, 5}, {0, 4}, 1}, {{5, 3}, {2, 1}, 2},
                          {{40, 2}, {20, 1}, 0}};
    for (const Mask& m : masks) {
        // The mask starts with all cells set, and the loop then clears some. A frame on 5 x 5
        // leaves the inner 3 x 3 block; a cross on 5 x 3 keeps column 2 and row 1, which is 7
        // ones.
        std::vector<uint8_t> mask(static_cast<size_t>(m.size.width) * m.size.height, 1);
        for (int j = 0; j < m.size.height; ++j)
            for (int i = 0; i < m.size.width; ++i) {
                const bool frame = i == 0 || j == 0 || i == m.size.width - 1 || j == m.size.height - 1;
                if (m.holes == 1 && frame)
                    mask[j * m.size.width + i] = 0;
                if (m.holes == 2 && i != m.size.width / 2 && j != m.size.height / 2)
                    mask[j * m.size.width + i] = 0;
            }
        PixMorphState* state = nullptr;
        // One state serves all shapes and both kinds of image for this mask, so anything left over
        // from an earlier call would show up as a wrong result. The width 64 is an upper limit: a
        // wider shape added to the list would need a larger number here.
        ASSERT_EQ(PIX_OK, ippiMorphologyInitAlloc_8u_C1R(64, mask.data(), m.size, m.anchor, &state));
        for (const Shape& s : shapes())
            for (int sparse : {0, 1}) {
                Plane<uint8_t> src(s.width, s.height, 1, s.pad);
                src.randomize(rng);
                // With random bytes a window of several pixels rarely has a maximum of 0. Mostly
                // dark images supply windows that must stay 0 next to ones that a single spot
                // raises to 255.
                if (sparse) // mostly 0 with a few bright spots, as a binary body-part image
                    for (int y = 0; y < s.height; ++y)
                        for (int x = 0; x < s.width; ++x)
                            src.at(x, y) = rng() % 17 == 0 ? 255 : 0;
                Plane<uint8_t> dst(s.width, s.height, 1, 3);
                ASSERT_EQ(PIX_OK, ippiDilateBorderReplicate_8u_C1R(src.data(), src.step(), dst.data(), dst.step(),
                                                                   src.size(), PIX_BORDER_REPLICATE, state));
                EXPECT_EQ(bruteDilate(src, mask, m.size, m.anchor).samples(), dst.samples())
                    << describe(s) << " mask " << m.size.width << "x" << m.size.height << " holes " << m.holes;
                EXPECT_TRUE(dst.paddingIntact());
            }
        EXPECT_EQ(PIX_OK, ippiMorphologyFree(state));
    }
}

TEST(PixkernDilate, StateArguments) {
    const std::vector<uint8_t> ones(9, 1), zeros(9, 0);
    PixMorphState* state = reinterpret_cast<PixMorphState*>(&state); // overwritten with null on failure
    // A mask without a single selected cell has no maximum to take, so making the state fails.
    EXPECT_EQ(PIX_ERR_MASK, ippiMorphologyInitAlloc_8u_C1R(10, zeros.data(), {3, 3}, {1, 1}, &state));
    EXPECT_EQ(nullptr, state);
    // For a mask 3 wide the valid anchor columns are 0 to 2, so 3 is just outside.
    EXPECT_EQ(PIX_ERR_MASK, ippiMorphologyInitAlloc_8u_C1R(10, ones.data(), {3, 3}, {3, 1}, &state));
    EXPECT_EQ(PIX_ERR_MASK, ippiMorphologyInitAlloc_8u_C1R(10, ones.data(), {3, -3}, {1, 1}, &state));
    EXPECT_EQ(PIX_ERR_SIZE, ippiMorphologyInitAlloc_8u_C1R(0, ones.data(), {3, 3}, {1, 1}, &state));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiMorphologyInitAlloc_8u_C1R(10, nullptr, {3, 3}, {1, 1}, &state));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiMorphologyInitAlloc_8u_C1R(10, ones.data(), {3, 3}, {1, 1}, nullptr));
    // From here on a usable state exists, made for images up to 10 wide. The earlier failures
    // created nothing that has to be freed.
    ASSERT_EQ(PIX_OK, ippiMorphologyInitAlloc_8u_C1R(10, ones.data(), {3, 3}, {1, 1}, &state));
    // The planes are 11 wide, one more than the state allows. Later calls pass {10, 4} instead, so
    // that the width is acceptable and the border type or the null state is what gets refused.
    Plane<uint8_t> src(11, 4), dst(11, 4);
    EXPECT_EQ(PIX_ERR_SIZE, ippiDilateBorderReplicate_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(),
                                                             PIX_BORDER_REPLICATE, state))
        << "wider than the state was made for";
    EXPECT_EQ(PIX_ERR_BORDER, ippiDilateBorderReplicate_8u_C1R(src.data(), src.step(), dst.data(), dst.step(),
                                                               {10, 4}, 0, state));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiDilateBorderReplicate_8u_C1R(src.data(), src.step(), dst.data(), dst.step(),
                                                                 {10, 4}, PIX_BORDER_REPLICATE, nullptr));
    // All 44 pixels keep their initial value after the three refused dilations.
    EXPECT_EQ(std::vector<int>(44, Plane<uint8_t>::kSentinel), dst.samples());
    EXPECT_EQ(PIX_OK, ippiMorphologyFree(state));
    // Freeing null is accepted, so a caller can release a state that was never made without
    // testing it first.
    EXPECT_EQ(PIX_OK, ippiMorphologyFree(nullptr));
}

} // namespace
