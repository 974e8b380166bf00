/*
 * Checks the median filter, the Gaussian filter and the preprocessing step that chains them
 * against results worked out independently here. The median is compared sample by sample with a
 * slow sorting reference, the Gaussian with weights computed from the exponential formula, and the
 * chain with the two filters called one after the other. Random images come from generators with
 * fixed seeds, so a failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tergum/imaging/Preprocessing.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::Image16;
using tergum::Preprocessing;

// Samples are drawn row by row from the caller's generator, so each call moves it on and the order
// of calls decides the images. With levels = 4 the samples are 0 to 3; 65536 gives the full 16-bit
// range.
Image16 RandomImage(std::mt19937& random, int width, int height, int levels) {
    Image16 image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.rows[y][x] = static_cast<std::uint16_t>(random() % static_cast<unsigned>(levels));
    }
    return image;
}

// The lower median of every full window by sorting it; the rest copied.
Image16 BruteForceMedian(const Image16& input, int r) {
    // Starting from a copy keeps the border of r samples. When a side is at most 2r no full window
    // fits, and the copy is the whole answer.
    Image16 output(input);
    if (input.width <= 2 * r || input.height <= 2 * r)
        return output;
    std::vector<std::uint16_t> window;
    for (int y = r; y < input.height - r; ++y) {
        for (int x = r; x < input.width - r; ++x) {
            window.clear();
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx)
                    window.push_back(input.At(x + dx, y + dy));
            }
            std::sort(window.begin(), window.end());
            // A window has (2r + 1) squared samples, an odd number, so this index is the exact
            // middle: 9 samples give index 4, 49 give 24.
            output.rows[y][x] = window[(window.size() - 1) / 2];
        }
    }
    return output;
}

bool SameSamples(const Image16& a, const Image16& b) {
    // Sizes must be compared first, because the comparison below takes its length from a alone and
    // could read past the end of a smaller b.
    if (a.width != b.width || a.height != b.height)
        return false;
    return std::equal(a.pixels, a.pixels + static_cast<std::size_t>(a.width) * a.height, b.pixels);
}

TEST(MedianFilterTest, EqualsTheSortedLowerMedianOnRandomImages) {
    std::mt19937 random(5);
    for (int n = 0; n < 200; ++n) {
        // The radius runs through 1, 2 and 3, so the reference sorts windows of 9, 25 and 49
        // samples.
        const int r = 1 + n % 3;
        // Sizes around 2r, where the border rules meet, and larger ones; few levels make many ties.
        int width = 1 + static_cast<int>(random() % 40);
        int height = 1 + static_cast<int>(random() % 40);
        if (n % 10 == 0)
            height = 1 + n % 4; // 1, 2, 3 and 4 rows
        // One row too few for a full window, so the filter has to return the input unchanged.
        if (n % 10 == 1)
            height = 2 * r;
        // Leaves just one column of full windows, at x = r, so an error of one in the horizontal
        // loop bounds shows up.
        if (n % 10 == 2)
            width = 2 * r + 1;
        const int levels = (n % 2 == 0) ? 4 : 65536;
        const Image16 input = RandomImage(random, width, height, levels);
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " r=" + std::to_string(r));
        EXPECT_TRUE(SameSamples(Preprocessing::MedianFilter(input, r), BruteForceMedian(input, r)));
    }
}

TEST(MedianFilterTest, RadiusZeroCopiesAndAConstantImageStaysConstant) {
    std::mt19937 random(9);
    const Image16 input = RandomImage(random, 30, 20, 1000);
    EXPECT_TRUE(SameSamples(Preprocessing::MedianFilter(input, 0), input));
    // A negative radius has to behave as radius 0 does.
    EXPECT_TRUE(SameSamples(Preprocessing::MedianFilter(input, -2), input));
    Image16 constant(25, 25);
    std::fill(constant.pixels, constant.pixels + 625, 4242);
    EXPECT_TRUE(SameSamples(Preprocessing::MedianFilter(constant, 2), constant));
    EXPECT_TRUE(Preprocessing::MedianFilter(Image16(), 1).Empty());
}

TEST(GaussianFilterTest, KernelOfSigma08) {
    const auto kernel = Preprocessing::GaussianKernel(0.8);
    // The weights are exp(-d*d / (sigma*sigma)), without the usual factor 2 in the divisor, scaled
    // to a sum of 1. For 0.8, exp(-1 / 0.64) = 0.2096, so the centre is 1 / 1.4192 = 0.7046 and
    // each side 0.2096 / 1.4192 = 0.1477.
    ASSERT_EQ(kernel.size(), 3u);
    EXPECT_NEAR(kernel[0], 0.147694, 5e-7);
    EXPECT_NEAR(kernel[1], 0.704611, 5e-7);
    EXPECT_NEAR(kernel[2], 0.147694, 5e-7);
    EXPECT_EQ(Preprocessing::GaussianKernel(2.0).size(), 7u); // half = trunc(3)
    EXPECT_EQ(Preprocessing::GaussianKernel(0.1).size(), 3u); // half at least 1
    EXPECT_TRUE(Preprocessing::GaussianKernel(0.0).empty());
}

TEST(GaussianFilterTest, ABrightPixelSpreadsWithTheSeparableWeightsAndMirrorsAtTheBorder) {
    // One-dimensional weights of the kernel for sigma 0.8, computed afresh rather than taken from
    // GaussianKernel, so an error there can't hide in both places. A two-dimensional weight is the
    // product of one factor for each axis.
    const double side = std::exp(-1.0 / 0.64) / (1.0 + 2.0 * std::exp(-1.0 / 0.64));
    const double centre = 1.0 / (1.0 + 2.0 * std::exp(-1.0 / 0.64));
    const double bright = 60000.0;
    Image16 input(7, 6);
    input.rows[3][3] = static_cast<std::uint16_t>(bright);
    input.rows[1][1] = static_cast<std::uint16_t>(bright); // its mirror at the border is row and column 1
    Image16 output;
    ASSERT_TRUE(Preprocessing::GaussianFilter(input, 0.8, output));
    ASSERT_EQ(output.width, 7);
    struct Case {
        int x;
        int y;
        double weight;
    };
    const Case cases[] = {
        {3, 3, centre * centre},     {2, 3, side * centre}, {3, 4, centre * side}, {4, 4, side * side},
        {5, 5, 0.0},                 {1, 1, centre * centre},
        {0, 0, 4.0 * side * side},   // the pixel at (1, 1) is both neighbours of (0, 0) in each direction
        {0, 1, 2.0 * side * centre}, {2, 2, 2.0 * side * side}, // (2, 2) also sees (3, 3)
    };
    // The cast truncates, and the filter must do the same: at (3, 3) the product is about 29788.6
    // and the expected sample 29788, so a filter that rounds to nearest fails.
    for (const Case& c : cases)
        EXPECT_EQ(output.At(c.x, c.y), static_cast<int>(bright * c.weight)) << c.x << "," << c.y;
}

TEST(GaussianFilterTest, ConstantImagesTinyImagesAndBadWidths) {
    Image16 constant(9, 4);
    std::fill(constant.pixels, constant.pixels + 36, 1000);
    Image16 output;
    ASSERT_TRUE(Preprocessing::GaussianFilter(constant, 0.8, output));
    // 999 is allowed because the weights are rounded doubles: their sum times 1000 can land just
    // below 1000 and then be truncated.
    for (int i = 0; i < 36; ++i)
        EXPECT_TRUE(output.pixels[i] == 1000 || output.pixels[i] == 999);

    // Images no larger than the kernel: the mirrored reads stay inside (the address sanitizer
    // watches), and a single sample keeps its value within one.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {2, 1}};
    for (auto [w, h] : sizes) {
        Image16 tiny(w, h);
        std::fill(tiny.pixels, tiny.pixels + w * h, 500);
        Image16 smoothed;
        ASSERT_TRUE(Preprocessing::GaussianFilter(tiny, 0.8, smoothed));
        ASSERT_EQ(smoothed.width, w);
        for (int i = 0; i < w * h; ++i)
            EXPECT_GE(smoothed.pixels[i], 499);
    }
    // A kernel wider than the image copies it.
    Image16 small(3, 3);
    small.rows[1][1] = 77;
    // output still has the 9 x 4 size from the constant image, so the match also needs the call to
    // replace its dimensions.
    ASSERT_TRUE(Preprocessing::GaussianFilter(small, 5.0, output));
    EXPECT_TRUE(SameSamples(output, small));

    tergum_test::TempFolder folder;
    tergum_test::LoadWithSettingsFile(folder / "settings.txt", "[Software\\Lumeta\\Tergum]\nDebug = sz:3\nFile = sz:" +
                                                                   (folder / "log.txt").string() + "\n");
    // NaN needs its own case: comparisons with it are false, so a test written as sigma <= 0 would
    // let it through.
    for (double sigma : {0.0, -1.0, std::nan("")}) {
        Image16 untouched(2, 2);
        EXPECT_FALSE(Preprocessing::GaussianFilter(small, sigma, untouched));
        // A refused call must leave the caller's image alone, here still 2 wide.
        EXPECT_EQ(untouched.width, 2);
    }
    // The whole log is compared, so each of the three bad widths has to write its message once and
    // nothing else may be logged.
    EXPECT_EQ(tergum_test::ReadFile(folder / "log.txt"),
              "GaussianFilter: Width of Gaussian must be greater than zero.\n"
                  "GaussianFilter: Width of Gaussian must be greater than zero.\n"
                  "GaussianFilter: Width of Gaussian must be greater than zero.\n");
    // The checks made since the settings were loaded are EXPECTs, which don't leave the function,
    // so this reset is reached even when one of them fails.
    tergum_test::LoadWithoutSettings();
}

TEST(PreprocessTest, MedianRadiusFollowsTheLargerSide) {
    std::mt19937 random(2);
    // The radius is the larger side divided by 256 in whole numbers: 255 gives 0, which makes the
    // median a plain copy, 256 gives 1, and 520 gives 2 with the height deciding.
    for (auto [w, h] : {std::pair{255, 200}, std::pair{256, 200}, std::pair{300, 520}}) {
        const Image16 input = RandomImage(random, w, h, 5000);
        // Preprocess changes its argument in place, so it works on a copy and input stays
        // available for the expected result.
        Image16 image(input);
        Preprocessing::Preprocess(image);
        Image16 expected;
        Preprocessing::GaussianFilter(Preprocessing::MedianFilter(input, std::max(w, h) / 256), 0.8, expected);
        EXPECT_TRUE(SameSamples(image, expected)) << w << "x" << h;
    }
}

} // namespace
