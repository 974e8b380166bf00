// Mirrors and exact quarter turns against plain loops, on non-square images.
#include "pixkern/Pixkern.h"
#include "pixkern/tests/TestPlane.h"

#include <gtest/gtest.h>

#include <random>

using pixtest::Plane;
using pixtest::Shape;
using pixtest::describe;
using pixtest::shapes;

namespace {

// Mirroring happens in place, so each round keeps a copy of the image and compares every pixel
// with its mirrored position in that copy. This also catches a kernel that swaps pairs twice,
// since that would restore the original.
template <class T, int C, class F> void checkMirror(F mirror) {
    std::mt19937 rng(11);
    for (const Shape& s : shapes())
        for (int axis : {PIX_AXIS_HORIZONTAL, PIX_AXIS_VERTICAL, PIX_AXIS_BOTH}) {
            Plane<T> img(s.width, s.height, C, s.pad);
            img.randomize(rng);
            const Plane<T> before = img;
            ASSERT_EQ(PIX_OK, mirror(img.data(), img.step(), img.size(), axis));
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    // An axis names the line that stays put: a horizontal axis exchanges rows and
                    // keeps x, a vertical one exchanges columns and keeps y. PIX_AXIS_BOTH fails
                    // both comparisons, so both coordinates are reversed. In a row of 5, column 0
                    // trades with 4 and column 2 stays.
                    const int sx = axis == PIX_AXIS_HORIZONTAL ? x : s.width - 1 - x;
                    const int sy = axis == PIX_AXIS_VERTICAL ? y : s.height - 1 - y;
                    for (int c = 0; c < C; ++c)
                        ASSERT_EQ(before.at(sx, sy, c), img.at(x, y, c)) << describe(s) << " axis " << axis;
                }
            EXPECT_TRUE(img.paddingIntact());
        }
    Plane<T> img(3, 2, C);
    // None of these is one of the three axes, and each must be refused for all tested pixel
    // formats.
    for (int bad : {0, 4, -1})
        EXPECT_EQ(PIX_ERR_AXIS, mirror(img.data(), img.step(), img.size(), bad));
}

TEST(PixkernMirror, RowsColumnsAndBoth) {
    checkMirror<uint8_t, 1>(ippiMirror_8u_C1IR);
    checkMirror<uint16_t, 1>(ippiMirror_16u_C1IR);
    checkMirror<uint8_t, 3>(ippiMirror_8u_C3IR);
}

// The renderer's three turns of a w x h image: angle, shifts, output size and the expected source pixel.
struct Turn {
    int degrees; // clockwise
    // The library counts angles counterclockwise, so this is 360 minus the clockwise degrees: a
    // clockwise turn of 90 is requested as 270.
    double angle;
    // A quarter turn exchanges width and height, and the destination has to be allocated
    // accordingly.
    bool swapsSize;
};
const Turn kTurns[] = {{90, 270.0, true}, {180, 180.0, false}, {270, 90.0, true}};

template <class T, int C, class F> void checkTurns(F rotate) {
    std::mt19937 rng(12);
    for (const Shape& s : shapes())
        for (const Turn& t : kTurns) {
            const int w = s.width, h = s.height;
            Plane<T> src(w, h, C, s.pad);
            src.randomize(rng);
            const int ow = t.swapsSize ? h : w, oh = t.swapsSize ? w : h;
            Plane<T> dst(ow, oh, C, 2);
            // Turning about pixel (0, 0) moves the image to negative coordinates, and the shifts
            // bring it back to the origin. For 90 degrees clockwise, source (x, y) lands on (h - 1
            // - y, x), hence the shift (h - 1, 0). An image 3 wide and 2 high needs (1, 0).
            const double xs = t.degrees == 90 ? h - 1 : (t.degrees == 180 ? w - 1 : 0);
            const double ys = t.degrees == 90 ? 0 : (t.degrees == 180 ? h - 1 : w - 1);
            ASSERT_EQ(PIX_OK, rotate(src.data(), src.size(), src.step(), src.rect(), dst.data(), dst.step(), dst.rect(),
                                     t.angle, xs, ys, 0));
            for (int y = 0; y < oh; ++y)
                for (int x = 0; x < ow; ++x) {
                    int sx, sy;
                    // These are the inverse mappings, from output pixel to source pixel. They are
                    // written out for each turn instead of being derived from the angle and
                    // shifts, so they check those numbers as well.
                    if (t.degrees == 90)
                        sx = y, sy = h - 1 - x; // clockwise quarter turn
                    else if (t.degrees == 180)
                        sx = w - 1 - x, sy = h - 1 - y;
                    else
                        sx = w - 1 - y, sy = x;
                    for (int c = 0; c < C; ++c)
                        ASSERT_EQ(src.at(sx, sy, c), dst.at(x, y, c)) << describe(s) << " turn " << t.degrees;
                }
            EXPECT_TRUE(dst.paddingIntact());
        }
}

TEST(PixkernRotate, TheThreeTurnsAreExactOnNonSquareImages) {
    checkTurns<uint8_t, 1>(ippiRotate_8u_C1R);
    checkTurns<uint16_t, 1>(ippiRotate_16u_C1R);
    checkTurns<uint8_t, 3>(ippiRotate_8u_C3R);
}

TEST(PixkernRotate, ClockwiseQuarterTurnOfASmallImage) {
    // 3 wide, 2 high:  1 2 3      becomes 2 wide, 3 high:  4 1
    //                  4 5 6                               5 2
    //                                                      6 3
    Plane<uint8_t> src(3, 2);
    // Indexing straight through data() relies on rows that follow each other without padding.
    for (int i = 0; i < 6; ++i)
        src.data()[i] = static_cast<uint8_t>(i + 1);
    Plane<uint8_t> dst(2, 3);
    // With h = 2 the shift is (1, 0): the 1 at source (0, 0) goes to (1, 0), and the 4 below it
    // goes to (0, 0).
    ASSERT_EQ(PIX_OK, ippiRotate_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(), dst.step(),
                                        dst.rect(), 270.0, 1.0, 0.0, 0));
    EXPECT_EQ((std::vector<int>{4, 1, 5, 2, 6, 3}), dst.samples());
}

TEST(PixkernRotate, RegionsAndShiftsPlaceOnlyWhatLands) {
    // A 2 x 2 part of the source turned by 180 degrees into the middle of a larger destination, with
    // destination pixels that receive nothing left alone and a destination region that clips.
    Plane<uint8_t> src(4, 4);
    for (int i = 0; i < 16; ++i)
        src.data()[i] = static_cast<uint8_t>(i + 1);
    Plane<uint8_t> dst(6, 6);
    dst.fill(0);
    const PixRect part{1, 1, 2, 2};          // values 6 7 / 10 11
    const PixRect clip{0, 0, 6, 4};          // rows 4 and 5 stay untouched
    // A turn whose result falls wholly outside the destination region is not an error: it returns
    // PIX_OK and writes nothing.
    ASSERT_EQ(PIX_OK, ippiRotate_8u_C1R(src.data(), src.size(), src.step(), part, dst.data(), dst.step(), clip, 180.0,
                                        5.0, 6.0, 0));
    // (x, y) -> (5 - x, 6 - y) sends the part to rows 4 and 5, which the clip excludes.
    EXPECT_EQ(std::vector<int>(36, 0), dst.samples());
    // The same part and shift with the whole destination open now land. The angle -180 must act
    // exactly like 180.
    ASSERT_EQ(PIX_OK, ippiRotate_8u_C1R(src.data(), src.size(), src.step(), part, dst.data(), dst.step(), dst.rect(),
                                        -180.0, 5.0, 6.0, 0));
    std::vector<int> expected(36, 0);
    // Source (1, 1), the 6, goes to (4, 5), which is index 5 * 6 + 4. Both regions only select
    // pixels: positions and shifts count from the image origins, not from the corners of the
    // regions.
    expected[5 * 6 + 4] = 6, expected[5 * 6 + 3] = 7, expected[4 * 6 + 4] = 10, expected[4 * 6 + 3] = 11;
    EXPECT_EQ(expected, dst.samples());
}

// Any turn with any whole shift and regions, against the mapping evaluated pixel by pixel.
template <class T, int C, class F> void checkGeneralTurns(F rotate) {
    std::mt19937 rng(13);
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 45), h = 1 + static_cast<int>(rng() % 45);
        Plane<T> src(w, h, C, static_cast<int>(rng() % 3));
        src.randomize(rng);
        const int rx = static_cast<int>(rng() % w), ry = static_cast<int>(rng() % h);
        // The size is drawn from what is left beyond the corner, so the region has at least one
        // pixel and stays inside the source.
        const PixRect roi{rx, ry, 1 + static_cast<int>(rng() % (w - rx)), 1 + static_cast<int>(rng() % (h - ry))};
        Plane<T> dst(50, 50, C, 1);
        // The corner is at most 9 and the size at most 40, so the region ends within the 50 x 50
        // destination. Braces evaluate their entries from left to right, which keeps the random
        // sequence reproducible.
        const PixRect region{static_cast<int>(rng() % 10), static_cast<int>(rng() % 10), 30 + static_cast<int>(rng() % 11),
                             30 + static_cast<int>(rng() % 11)};
        // The angles run from -360 to 270 in quarter turns, so negative and full turns are covered
        // too.
        const int angle = (static_cast<int>(rng() % 8) - 4) * 90;
        // Shifts from -10 to 49 push many results partly or wholly out of the region, which
        // exercises the clipping on all sides.
        const int xs = static_cast<int>(rng() % 60) - 10, ys = static_cast<int>(rng() % 60) - 10;
        ASSERT_EQ(PIX_OK, rotate(src.data(), src.size(), src.step(), roi, dst.data(), dst.step(), region, angle, xs, ys, 0));
        // In C++ the remainder keeps the sign of the dividend, so 4 is added before the second
        // remainder. For -270 the steps are -3, then 1, the same turn as 90.
        const int k = ((angle / 90) % 4 + 4) % 4;
        // Whole-number cosines and sines for the four turns keep the reference mapping exact.
        const int cs[4] = {1, 0, -1, 0}, sn[4] = {0, 1, 0, -1};
        for (int Y = 0; Y < 50; ++Y)
            for (int X = 0; X < 50; ++X) {
                // This undoes the shift first and then the rotation, giving the source pixel for
                // destination (X, Y). The result can be negative or beyond the image.
                const int x = (X - xs) * cs[k] - (Y - ys) * sn[k], y = (X - xs) * sn[k] + (Y - ys) * cs[k];
                const bool lands = X >= region.x && X < region.x + region.width && Y >= region.y &&
                                   Y < region.y + region.height && x >= roi.x && x < roi.x + roi.width && y >= roi.y &&
                                   y < roi.y + roi.height;
                // The source is read only if the pixel lands, which keeps out-of-range coordinates
                // away from at(). Elsewhere the destination must still hold its initial value.
                for (int c = 0; c < C; ++c)
                    ASSERT_EQ(lands ? src.at(x, y, c) : Plane<T>::kSentinel, dst.at(X, Y, c))
                        << "trial " << trial << " angle " << angle << " at " << X << "," << Y;
            }
        EXPECT_TRUE(dst.paddingIntact());
    }
}

TEST(PixkernRotate, AnyTurnShiftAndRegionsMatchTheMapping) {
    checkGeneralTurns<uint8_t, 1>(ippiRotate_8u_C1R);
    checkGeneralTurns<uint16_t, 1>(ippiRotate_16u_C1R);
    checkGeneralTurns<uint8_t, 3>(ippiRotate_8u_C3R);
}

TEST(PixkernRotate, OnlyExactTurnsAndWholeShifts) {
    Plane<uint8_t> src(4, 3), dst(4, 4);
    src.fill(1);
    dst.fill(0);
    // Even a deviation of 1e-9 degrees is refused: the angle is not rounded to the nearest quarter
    // turn.
    for (double angle : {45.0, 90.5, 1e-9})
        EXPECT_EQ(PIX_ERR_ANGLE, ippiRotate_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(),
                                                   dst.step(), dst.rect(), angle, 0, 0, 0));
    // A fractional shift is reported with the angle error too, although the angle itself is valid.
    EXPECT_EQ(PIX_ERR_ANGLE, ippiRotate_8u_C1R(src.data(), src.size(), src.step(), src.rect(), dst.data(), dst.step(),
                                               dst.rect(), 90.0, 0.5, 3, 0));
    EXPECT_EQ(std::vector<int>(16, 0), dst.samples()) << "a refused turn writes nothing";
    // Multiples beyond a full turn are the same turns; 0 is a shifted copy.
    for (double angle : {450.0, -270.0, 90.0}) {
        // The source is 4 x 3, so a quarter turn gives 3 x 4, and the shift (0, 3) is (0, w - 1).
        // As the source holds only ones, this shows that all 12 pixels are reached, not their
        // order.
        Plane<uint8_t> out(3, 4);
        ASSERT_EQ(PIX_OK, ippiRotate_8u_C1R(src.data(), src.size(), src.step(), src.rect(), out.data(), out.step(),
                                            out.rect(), angle, 0, 3, 0));
        EXPECT_EQ(std::vector<int>(12, 1), out.samples()) << angle;
    }
}

} // namespace
