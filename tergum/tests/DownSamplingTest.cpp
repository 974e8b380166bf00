/*
 * Checks how a 16-bit image is reduced to a smaller one whose samples count up from zero, mostly
 * by working out the expected samples independently. Position turns an output index into a source
 * coordinate, and the ramp and random-image tests interpolate there and compare. The later tests
 * use small hand-made images with the brightest and darkest pixels placed on purpose, since
 * samples are measured up from the lowest input value, or down from the highest when inverted.
 * Images go in as a TgmImage record, whose pixel type, photo interpretation and padding fields
 * steer the reduction, or straight to Unsigned and UnsignedPadded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tergum/imaging/DownSampling.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::DownSampling;
using tergum::Image16;

// Where the sampling reads: the source position, moved back one pixel where its whole part reaches
// the last row or column.
double Position(int index, double scale, int size) {
    const double p = index * scale;
    // An output index stays below size / scale, so p is at most size - scale and the step back
    // happens only at scale 1. There index 3 of size 4 gives 3.0, which becomes 2.0, so that a
    // neighbour one further on still exists.
    return static_cast<int>(p) >= size - 1 ? p - 1.0 : p;
}

TEST(DownSamplingTest, ARampOf4000By3000ReducesTo266By200OfExactSamples) {
    const int nx = 4000;
    const int ny = 3000;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(nx) * ny);
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x)
            pixels[static_cast<std::size_t>(y) * nx + x] = static_cast<std::uint16_t>(500 + x + 2 * y);
    }
    const TgmImage image = tergum_test::ImageRecord(nx, ny, pixels, TgmUnsigned16, TgmMonochrome2);
    Image16 out;
    // The integer division 4000 / 256 gives a scale of 15, and the output sides are cut to whole
    // numbers too: 4000 / 15 to 266, 3000 / 15 to 200.
    DownSampling::DownSampleByPixelType(image, std::max(1, std::max(nx, ny) / 256), out);
    ASSERT_EQ(out.width, 266);
    ASSERT_EQ(out.height, 200);
    int mismatches = 0;
    for (int i = 0; i < out.height; ++i) {
        for (int j = 0; j < out.width; ++j) {
            // A ramp is its own bilinear interpolation: the sample is the ramp at the position.
            const double expected = Position(j, 15, nx) + 2 * Position(i, 15, ny);
            // The ramp's base of 500 is absent from expected because the smallest pixel is
            // subtracted from each sample: output (2, 1) reads source (30, 15), which holds 560,
            // and must be 60. Counting gives one failure instead of up to 53200.
            mismatches += out.At(j, i) != static_cast<int>(expected);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Random images at scales with fractions of halves and quarters, so that every formula of the
// bilinear value is exact in doubles; the reference is the weighted sum of the four neighbours.
TEST(DownSamplingTest, EverySampleIsTheBilinearValueOfItsFourNeighbours) {
    std::mt19937 random(11);
    const double scales[] = {1.0, 1.5, 2.25, 2.5, 3.75, 7.0};
    for (double scale : scales) {
        for (bool invert : {false, true}) {
            const int nx = 8 + static_cast<int>(random() % 90);
            const int ny = 8 + static_cast<int>(random() % 90);
            std::vector<std::uint16_t> pixels(static_cast<std::size_t>(nx) * ny);
            for (auto& p : pixels)
                p = static_cast<std::uint16_t>(random() % 60000);
            // The range comes from the whole input, not from the samples: a pixel that no sample
            // reads at scale 7 can still set the zero point.
            const int low = *std::min_element(pixels.begin(), pixels.end());
            const int high = *std::max_element(pixels.begin(), pixels.end());
            Image16 out;
            DownSampling::Unsigned(nx, ny, pixels.data(), invert, scale, out);
            ASSERT_EQ(out.width, static_cast<int>(nx / scale));
            ASSERT_EQ(out.height, static_cast<int>(ny / scale));
            for (int i = 0; i < out.height; ++i) {
                for (int j = 0; j < out.width; ++j) {
                    const double x = Position(j, scale, nx);
                    const double y = Position(i, scale, ny);
                    // Position keeps x0 at most nx - 2 and y0 at most ny - 2, so the reads at x0 +
                    // 1 and y0 + 1 stay inside the image.
                    const int x0 = static_cast<int>(x);
                    const int y0 = static_cast<int>(y);
                    const double fx = x - x0;
                    const double fy = y - y0;
                    auto p = [&](int px, int py) { return pixels[static_cast<std::size_t>(py) * nx + px]; };
                    const double value = (1 - fx) * (1 - fy) * p(x0, y0) + fx * (1 - fy) * p(x0 + 1, y0) +
                                         (1 - fx) * fy * p(x0, y0 + 1) + fx * fy * p(x0 + 1, y0 + 1);
                    // The fraction is cut off after the subtraction, so the inverted image can't
                    // be derived from the plain one: a value of 10.5 between low 3 and high 20
                    // gives 7 plain and 9 inverted, which add up to 16, not 17.
                    const int expected = static_cast<int>(invert ? high - value : value - low);
                    ASSERT_EQ(out.At(j, i), expected) << "scale " << scale << " at " << j << "," << i;
                }
            }
        }
    }
}

TEST(DownSamplingTest, Monochrome1MapsTheBrightestToZeroAndTheDarkestToTheRange) {
    // 4 x 3 at scale 1: the last row and column are read through their neighbours.
    std::vector<std::uint16_t> pixels = {700, 300, 100, 650,
                                         800, 900, 600, 150,
                                         650, 350, 550, 150};
    for (int photo : {TgmMonochrome1, TgmMonochrome2}) {
        Image16 out;
        DownSampling::DownSampleByPixelType(tergum_test::ImageRecord(4, 3, pixels, TgmUnsigned16, photo), 1.0, out);
        ASSERT_EQ(out.width, 4);
        ASSERT_EQ(out.height, 3);
        const bool invert = photo == TgmMonochrome1;
        EXPECT_EQ(out.At(1, 1), invert ? 0 : 800) << "the brightest";
        EXPECT_EQ(out.At(2, 0), invert ? 800 : 0) << "the darkest";
        EXPECT_EQ(out.At(0, 0), invert ? 200 : 600);
        // The pixel's own 150 would give 750 or 50; the 600 at (2, 1) gives 900 - 600 = 300 or 600
        // - 100 = 500.
        EXPECT_EQ(out.At(3, 2), invert ? 300 : 500) << "last column and row read as (2, 1)";
    }
}

TEST(DownSamplingTest, PaddingIsLeftOutOfTheRangeAndBecomesZero) {
    // A tissue block of 1000..1950 inside a frame of padding 65535 (and 65100 inside the interval).
    const int nx = 40;
    const int ny = 30;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(nx) * ny, 65535);
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 30; ++x)
            pixels[static_cast<std::size_t>(y) * nx + x] = static_cast<std::uint16_t>(1000 + 50 * (x - 10) - 5 * (y - 10));
    }
    pixels[0] = 65100;
    for (int photo : {TgmMonochrome1, TgmMonochrome2}) {
        // The two ends of the padding interval may come in either order and must mean the same
        // interval.
        for (auto [value, range] : {std::pair{65535, 65000}, std::pair{65000, 65535}}) {
            TgmImage image = tergum_test::ImageRecord(nx, ny, pixels, TgmUnsigned16, photo);
            image.hasPixelPadding = 1;
            image.pixelPaddingValue = value;
            image.pixelPaddingRange = range;
            Image16 out;
            DownSampling::DownSampleByPixelType(image, 1.0, out);
            const bool invert = photo == TgmMonochrome1;
            // The lowest tissue value, 955, lies in the block's first column and last row, the
            // highest, 1950, in its last column and first row. Were padding counted, high would be
            // 65535 and the inverted samples far larger.
            const int low = 1000 - 45;
            const int high = 1000 + 50 * 19;
            // Padding is zero under both interpretations, so with Monochrome1 it shares its value
            // with the brightest tissue.
            EXPECT_EQ(out.At(0, 0), 0);
            EXPECT_EQ(out.At(5, 25), 0);
            EXPECT_EQ(out.At(12, 11), invert ? high - 1095 : 1095 - low);
            EXPECT_EQ(out.At(29, 19), invert ? high - (1000 + 950 - 45) : 950);
        }
    }
    // An empty interval (low above high) holds no padding: the plain reduction.
    Image16 plain;
    Image16 padded;
    DownSampling::Unsigned(nx, ny, pixels.data(), false, 1.0, plain);
    DownSampling::UnsignedPadded(nx, ny, pixels.data(), 65535, 0, false, 1.0, padded);
    EXPECT_TRUE(std::equal(plain.pixels, plain.pixels + nx * ny, padded.pixels));
}

TEST(DownSamplingTest, SignedImagesSpanTheirFullRange) {
    // -20000 .. 20000 along the row.
    const int nx = 41;
    const int ny = 3;
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(nx) * ny);
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x)
            pixels[static_cast<std::size_t>(y) * nx + x] = static_cast<std::uint16_t>(static_cast<std::int16_t>(-20000 + 1000 * x));
    }
    pixels[static_cast<std::size_t>(nx) * ny - 1] = static_cast<std::uint16_t>(std::int16_t{-20000});
    // The 20000 ending row 0 lies in the last column, which is read through its neighbour, so the
    // maximum needs this second place where it is sampled. Without it the largest plain sample
    // would be 39000.
    pixels[static_cast<std::size_t>(nx)] = 20000;
    for (int photo : {TgmMonochrome1, TgmMonochrome2}) {
        Image16 out;
        DownSampling::DownSampleByPixelType(tergum_test::ImageRecord(nx, ny, pixels, TgmSigned16, photo), 1.0, out);
        ASSERT_EQ(out.width, nx);
        const bool invert = photo == TgmMonochrome1;
        // The last column is left out because it repeats column 39. The span of 40000 is more than
        // a signed 16-bit value can hold, so the samples must be unsigned.
        for (int x = 0; x < nx - 1; ++x)
            EXPECT_EQ(out.At(x, 0), invert ? 40000 - 1000 * x : 1000 * x) << x;
        const auto count = static_cast<std::size_t>(out.width) * out.height;
        EXPECT_EQ(out.At(0, 1), invert ? 0 : 40000);
        EXPECT_EQ(*std::max_element(out.pixels, out.pixels + count), 40000);
        EXPECT_EQ(*std::min_element(out.pixels, out.pixels + count), 0);
    }
    // With padding at the type's minimum, as signed images carry it.
    TgmImage padded = tergum_test::ImageRecord(nx, ny, pixels, TgmSigned16, TgmMonochrome2);
    padded.hasPixelPadding = 1;
    padded.pixelPaddingValue = -20000;
    padded.pixelPaddingRange = -20000;
    Image16 out;
    DownSampling::DownSampleByPixelType(padded, 1.0, out);
    EXPECT_EQ(out.At(0, 0), 0);
    EXPECT_EQ(out.At(1, 0), 0);
    // With -20000 excluded, -19000 becomes the lowest value: column 0 is zero as padding, column 1
    // as the darkest pixel, and column 2 is 1000 above it.
    EXPECT_EQ(out.At(2, 0), 1000);
}

TEST(DownSamplingTest, ImagesTooSmallOrOfAnotherPixelTypeGiveNoWorkingImage) {
    std::vector<std::uint16_t> pixels(64, 7);
    struct Case {
        int nx;
        int ny;
        int pixelType;
        double scale;
        bool untouched;
    };
    // NaN needs its own case beside 0.5, since every ordered comparison with it is false and a
    // check such as scale < 1 does not catch it.
    const Case cases[] = {
        {1, 64, TgmUnsigned16, 1.0, false}, {64, 1, TgmSigned16, 1.0, false}, {0, 0, TgmUnsigned16, 1.0, false},
        {-4, 8, TgmUnsigned16, 1.0, false}, {8, 8, TgmUnsigned16, 0.5, false}, {8, 8, TgmUnsigned16, std::nan(""), false},
        {8, 8, 3, 1.0, true},               {8, 8, 0, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + " type " + std::to_string(c.pixelType));
        // Starting from 3 x 3 tells an output that was emptied from one that was left alone.
        Image16 out(3, 3);
        TgmImage image = tergum_test::ImageRecord(c.nx, c.ny, pixels, c.pixelType, TgmMonochrome2);
        DownSampling::DownSampleByPixelType(image, c.scale, out);
        EXPECT_EQ(out.width, c.untouched ? 3 : 0);
        EXPECT_EQ(out.height, c.untouched ? 3 : 0);
    }
    // Two by two is enough.
    Image16 out;
    DownSampling::DownSampleByPixelType(tergum_test::ImageRecord(2, 2, pixels, TgmUnsigned16, TgmMonochrome2), 1.0, out);
    EXPECT_EQ(out.width, 2);
}

} // namespace
