// Copies, masked copies, fills, channel swap, conversion and replicated borders against plain loops.
#include "pixkern/Pixkern.h"
#include "pixkern/tests/TestPlane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using pixtest::Plane;
using pixtest::Shape;
using pixtest::describe;
using pixtest::shapes;

namespace {

// The kernel arrives as a callable, so T and C are spelled out by the caller and F is deduced. The
// generator starts from a constant seed, so a failing shape fails again with the same pixels.
// Samples and padding are checked apart: the first shows that each row arrived, the second that no
// row ran past its end.
template <class T, int C, class F> void checkCopy(F copy) {
    std::mt19937 rng(1);
    for (const Shape& s : shapes()) {
        // The destination is built with a larger padding argument than the source. A kernel that
        // advanced both pointers by one shared step would drift after the first row and fail on
        // shapes with more than one row.
        Plane<T> src(s.width, s.height, C, s.pad), dst(s.width, s.height, C, s.pad + 2);
        src.randomize(rng);
        ASSERT_EQ(PIX_OK, copy(src.data(), src.step(), dst.data(), dst.step(), src.size())) << describe(s);
        EXPECT_EQ(src.samples(), dst.samples()) << describe(s);
        EXPECT_TRUE(dst.paddingIntact()) << describe(s);
    }
}

TEST(PixkernCopy, RowWiseBetweenDifferentSteps) {
    checkCopy<uint8_t, 1>(ippiCopy_8u_C1R);
    checkCopy<int16_t, 1>(ippiCopy_16s_C1R);
    checkCopy<uint8_t, 3>(ippiCopy_8u_C3R);
}

// The expected image is built by a plain loop from the same three random planes that the kernel
// gets, so the kernel is judged both on what it copies and on what it leaves alone.
template <class T, class F> void checkMaskedCopy(F copy) {
    std::mt19937 rng(2);
    for (const Shape& s : shapes()) {
        Plane<T> src(s.width, s.height, 1, s.pad), dst(s.width, s.height, 1, 1);
        Plane<uint8_t> mask(s.width, s.height, 1, s.pad + 4);
        src.randomize(rng);
        // Random contents in the destination make a wrongly written pixel visible: with a constant
        // background, a kernel that stored that constant where the mask is 0 would pass.
        dst.randomize(rng);
        mask.randomize(rng, 0, 2); // a third of the mask is 0; 1 and 2 both select
        // This snapshot has to be taken after randomize and before the copy call. It supplies the
        // old values of the unselected pixels, and the loop below overwrites just the selected
        // ones.
        Plane<T> expected = dst;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (mask.at(x, y) != 0)
                    expected.at(x, y) = src.at(x, y);
        ASSERT_EQ(PIX_OK, copy(src.data(), src.step(), dst.data(), dst.step(), src.size(), mask.data(), mask.step()));
        EXPECT_EQ(expected.samples(), dst.samples()) << describe(s);
        EXPECT_TRUE(dst.paddingIntact());
    }
}

TEST(PixkernCopy, MaskedCopyTakesSourceWhereMaskIsNotZero) {
    checkMaskedCopy<uint8_t>(ippiCopy_8u_C1MR);
    checkMaskedCopy<int16_t>(ippiCopy_16s_C1MR);
}

TEST(PixkernSet, FillsTheRegionOnly) {
    for (const Shape& s : shapes()) {
        Plane<uint8_t> a(s.width, s.height, 1, s.pad);
        ASSERT_EQ(PIX_OK, ippiSet_8u_C1R(200, a.data(), a.step(), a.size()));
        // The cast applies to the width before the multiplication, so the pixel count is computed
        // in size_t rather than int.
        EXPECT_EQ(std::vector<int>(static_cast<size_t>(s.width) * s.height, 200), a.samples());
        EXPECT_TRUE(a.paddingIntact());

        Plane<int16_t> b(s.width, s.height, 1, s.pad);
        ASSERT_EQ(PIX_OK, ippiSet_16s_C1R(-1234, b.data(), b.step(), b.size()));
        EXPECT_EQ(std::vector<int>(static_cast<size_t>(s.width) * s.height, -1234), b.samples());
        EXPECT_TRUE(b.paddingIntact());

        Plane<uint8_t> c(s.width, s.height, 3, s.pad);
        // Three different values are needed: with equal ones, a fill that swapped channels or
        // started a row at the wrong channel would look right.
        const uint8_t value[3] = {1, 2, 3};
        ASSERT_EQ(PIX_OK, ippiSet_8u_C3R(value, c.data(), c.step(), c.size()));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(value[ch], c.at(x, y, ch));
        EXPECT_TRUE(c.paddingIntact());
    }
    // A region inside a larger image: the rest stays.
    Plane<uint8_t> big(10, 6);
    big.fill(7);
    // The pointer is moved to pixel (2, 1), but the step stays that of the whole image. The size
    // {5, 3} then covers columns 2 to 6 and rows 1 to 3.
    ASSERT_EQ(PIX_OK, ippiSet_8u_C1R(0, big.ptr(2, 1), big.step(), {5, 3}));
    // Both ends of the region are checked: x = 6 must be 0 and x = 7 must still be 7, and likewise
    // y = 3 against y = 4.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ((x >= 2 && x < 7 && y >= 1 && y < 4) ? 0 : 7, big.at(x, y)) << x << "," << y;
}

TEST(PixkernSwapChannels, ReordersInPlace) {
    std::mt19937 rng(3);
    // Output channel c takes input channel order[c]. The cycle {1, 2, 0} tells this from the
    // inverse reading: a pixel (10, 20, 30) must become (20, 30, 10), not (30, 10, 20). The last
    // order repeats a channel, which is accepted and gives (10, 10, 30).
    const int orders[][3] = {{2, 1, 0}, {0, 1, 2}, {1, 2, 0}, {0, 0, 2}};
    for (const Shape& s : shapes())
        for (const auto& order : orders) {
            Plane<uint8_t> img(s.width, s.height, 3, s.pad);
            img.randomize(rng);
            // The kernel works in place, so the original has to be kept for the comparison. It
            // also exposes a kernel that overwrites a channel before reading it for another
            // output.
            const Plane<uint8_t> before = img;
            ASSERT_EQ(PIX_OK, ippiSwapChannels_8u_C3IR(img.data(), img.step(), img.size(), order));
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(before.at(x, y, order[c]), img.at(x, y, c)) << describe(s);
            EXPECT_TRUE(img.paddingIntact());
        }
    Plane<uint8_t> img(2, 2, 3);
    // Index 3 is one past the last channel, so the order is refused even though its first two
    // entries are valid.
    const int bad[3] = {2, 1, 3};
    EXPECT_EQ(PIX_ERR_CHANNEL_ORDER, ippiSwapChannels_8u_C3IR(img.data(), img.step(), img.size(), bad));
    EXPECT_EQ(PIX_ERR_NULL_PTR, ippiSwapChannels_8u_C3IR(img.data(), img.step(), img.size(), nullptr));
}

TEST(PixkernConvert, SaturatesTo8Bits) {
    Plane<uint16_t> u(6, 1);
    // The values sit on both sides of the 8-bit limit. Plain truncation would turn 256 into 0,
    // while saturation has to give 255.
    const uint16_t uv[] = {0, 1, 254, 255, 256, 65535};
    std::copy(std::begin(uv), std::end(uv), u.data());
    Plane<uint8_t> out(6, 1, 1, 3);
    ASSERT_EQ(PIX_OK, ippiConvert_16u8u_C1R(u.data(), u.step(), out.data(), out.step(), u.size()));
    EXPECT_EQ((std::vector<int>{0, 1, 254, 255, 255, 255}), out.samples());
    EXPECT_TRUE(out.paddingIntact());

    Plane<int16_t> s(7, 1);
    // Negative input must become 0. Keeping just the low byte would turn -1 into 255, so this
    // entry separates clamping from truncation at the lower end.
    const int16_t sv[] = {-32768, -1, 0, 1, 255, 256, 32767};
    std::copy(std::begin(sv), std::end(sv), s.data());
    Plane<uint8_t> out2(7, 1);
    ASSERT_EQ(PIX_OK, ippiConvert_16s8u_C1R(s.data(), s.step(), out2.data(), out2.step(), s.size()));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 255, 255, 255}), out2.samples());

    std::mt19937 rng(4);
    for (const Shape& sh : shapes()) {
        Plane<int16_t> src(sh.width, sh.height, 1, sh.pad);
        // The range reaches well past 0 and 255 on both sides, so random rows mix values that
        // clamp low, clamp high and pass through unchanged.
        src.randomize(rng, -400, 700);
        Plane<uint8_t> dst(sh.width, sh.height, 1, sh.pad + 1);
        ASSERT_EQ(PIX_OK, ippiConvert_16s8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size()));
        std::vector<int> expected = src.samples();
        for (int& v : expected)
            v = std::clamp(v, 0, 255);
        EXPECT_EQ(expected, dst.samples());
        EXPECT_TRUE(dst.paddingIntact());
    }
}

// Right and bottom widths are never passed to the kernel. They follow from the destination size:
// what remains after the source and the left or top border must be filled from the last column or
// row.
template <class T, int C, class F> void checkReplicateBorder(F copy) {
    std::mt19937 rng(5);
    struct Border {
        int top, left, right, bottom;
    };
    // The uneven sets matter most: with {1, 2, 0, 3} a kernel that exchanged top and left, or
    // assumed equal sides, gives a wrong image. The zero set must reduce to a plain copy.
    const Border borders[] = {{0, 0, 0, 0}, {4, 4, 4, 4}, {1, 2, 0, 3}, {0, 7, 7, 0}, {15, 15, 15, 15}};
    for (const Shape& s : shapes())
        for (const Border& b : borders) {
            Plane<T> src(s.width, s.height, C, s.pad);
            src.randomize(rng);
            Plane<T> dst(s.width + b.left + b.right, s.height + b.top + b.bottom, C, 3);
            ASSERT_EQ(PIX_OK, copy(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), b.top, b.left));
            for (int y = 0; y < dst.height(); ++y)
                for (int x = 0; x < dst.width(); ++x)
                    for (int c = 0; c < C; ++c) {
                        // Clamping maps a border position to the closest source pixel. With a
                        // source width of 4 and left = 2, columns 0 to 2 read source column 0,
                        // column 5 reads column 3, and columns 6 and 7 repeat column 3.
                        const int sx = std::clamp(x - b.left, 0, s.width - 1);
                        const int sy = std::clamp(y - b.top, 0, s.height - 1);
                        ASSERT_EQ(src.at(sx, sy, c), dst.at(x, y, c)) << describe(s) << " at " << x << "," << y;
                    }
            EXPECT_TRUE(dst.paddingIntact());
        }
    // The destination must hold the source and the top and left borders.
    Plane<T> src(4, 4, C), dst(6, 6, C);
    // A left border of 3 plus 4 source columns needs 7 columns and the destination has 6. The next
    // call breaks the same rule for rows. A negative border is reported as a size error instead.
    EXPECT_EQ(PIX_ERR_ROI, copy(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), 1, 3));
    EXPECT_EQ(PIX_ERR_ROI, copy(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), 3, 0));
    EXPECT_EQ(PIX_ERR_SIZE, copy(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), -1, 0));
}

TEST(PixkernCopyReplicateBorder, EveryBorderRepeatsTheNearestEdge) {
    checkReplicateBorder<uint8_t, 1>(ippiCopyReplicateBorder_8u_C1R);
    checkReplicateBorder<int16_t, 1>(ippiCopyReplicateBorder_16s_C1R);
    checkReplicateBorder<uint8_t, 3>(ippiCopyReplicateBorder_8u_C3R);
}

} // namespace
