#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tergum/anatomy/HistogramThresholds.h"
#include "tergum/anatomy/ShutterRemoval.h"
#include "tergum/anatomy/ThresholdSelection.h"
#include "tergum/imaging/DownSampling.h"
#include "tergum/imaging/Preprocessing.h"
#include "tergum/tests/TergumTestSupport.h"
#include "tergum/tests/phantom/MammogramPhantom.h"

namespace {

using tergum::HistogramThresholds;
using tergum::Image16;
using tergum::ThresholdType;

// Otsu's split found the plain way: the reduced histogram built again here, and every class boundary
// tried with the between-class variance w0 w1 (mu0 - mu1)^2. Returns the variance of the best split and
// fills the variance of each split.
double BestBetweenClassVariance(const HistogramThresholds::Histogram& histogram, int low, int high,
                                std::vector<double>& variances, int& width) {
    const int span = high - low;
    width = std::max(1, span / 512);
    std::vector<double> bins(static_cast<std::size_t>(span / width) + 1, 0.0);
    double total = 0.0;
    for (int v = low; v < high; ++v) { // the count at high stays out
        bins[static_cast<std::size_t>((v - low) / width)] += histogram[static_cast<std::size_t>(v)];
        total += histogram[static_cast<std::size_t>(v)];
    }
    const double divisor = std::max(1.0, std::floor(total / 65536));
    for (double& b : bins)
        b = std::floor(b / divisor);
    variances.assign(bins.size(), 0.0);
    double best = 0.0;
    for (std::size_t t = 0; t < bins.size(); ++t) {
        double n0 = 0, m0 = 0, n1 = 0, m1 = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            (i <= t ? n0 : n1) += bins[i];
            (i <= t ? m0 : m1) += static_cast<double>(i) * bins[i];
        }
        if (n0 > 0 && n1 > 0) {
            const double n = n0 + n1;
            const double d = m0 / n0 - m1 / n1;
            variances[t] = (n0 / n) * (n1 / n) * d * d;
        }
        best = std::max(best, variances[t]);
    }
    return best;
}

TEST(HistogramThresholdsTest, OtsuMaximisesTheBetweenClassVarianceOfTheReducedHistogram) {
    std::mt19937 random(5);
    struct Case {
        int top;           // the largest grey value
        int expectedWidth; // bin width
    };
    for (const Case c : {Case{511, 1}, Case{1024, 2}, Case{700, 1}, Case{16383, 31}, Case{60000, 117}}) {
        for (int round = 0; round < 20; ++round) {
            // Two or three humps of random size and place, and some empty stretches.
            HistogramThresholds::Histogram histogram(static_cast<std::size_t>(c.top) + 1, 0);
            const int humps = 2 + static_cast<int>(random() % 2);
            for (int h = 0; h < humps; ++h) {
                const double centre = random() % static_cast<unsigned>(c.top);
                const double spread = 2.0 + random() % static_cast<unsigned>(c.top / 8 + 1);
                const double height = 10.0 + random() % 5000;
                for (int v = 0; v <= c.top; ++v)
                    histogram[static_cast<std::size_t>(v)] +=
                        static_cast<std::uint32_t>(height * std::exp(-(v - centre) * (v - centre) / (2 * spread * spread)));
            }
            std::vector<double> variances;
            int width = 0;
            const double best = BestBetweenClassVariance(histogram, 0, c.top, variances, width);
            ASSERT_EQ(width, c.expectedWidth);
            const int threshold = HistogramThresholds::Otsu(histogram, 0, c.top);
            ASSERT_EQ(threshold % width, 0);
            const int index = threshold / width - 1; // the last bin of the lower class
            ASSERT_GE(index, 0);
            ASSERT_LT(static_cast<std::size_t>(index), variances.size());
            EXPECT_NEAR(variances[static_cast<std::size_t>(index)], best, best * 1e-9) << "top " << c.top;

            // The count of the largest value takes no part.
            histogram[static_cast<std::size_t>(c.top)] += 1000000;
            EXPECT_EQ(HistogramThresholds::Otsu(histogram, 0, c.top), threshold);
        }
    }
}

TEST(HistogramThresholdsTest, OtsuOfDegenerateHistograms) {
    EXPECT_EQ(HistogramThresholds::OtsuIndex({}), 0);
    EXPECT_EQ(HistogramThresholds::OtsuIndex({0, 0, 0}), 0);
    EXPECT_EQ(HistogramThresholds::OtsuIndex({7}), 1);
    EXPECT_EQ(HistogramThresholds::OtsuIndex({5, 0, 0, 5}), 1); // two values: between them
    // Only the largest value is present: nothing is counted.
    EXPECT_EQ(HistogramThresholds::Otsu({0, 0, 9}, 0, 2), 0);
    // A part of the histogram: the threshold counts from low.
    EXPECT_EQ(HistogramThresholds::Otsu({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 4, 0}, 10, 14), 11);
}

// E(j) evaluated straight from its definition, sums taken afresh for every j.
double CrossEntropy(const std::vector<double>& h, std::size_t size, std::size_t j) {
    double n = 0, m = 0, l = 0, nj = 0, mj = 0, lj = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const double logI = h[i] != 0.0 ? std::log(static_cast<double>(i)) / std::log(2.0) : 0.0;
        n += h[i];
        m += static_cast<double>(i) * h[i];
        l += h[i] * logI;
        if (i <= j) {
            nj += h[i];
            mj += static_cast<double>(i) * h[i];
            lj += h[i] * logI;
        }
    }
    const double mu1 = nj != 0 ? mj / nj : 0.0;
    const double mu2 = nj != n ? (m - mj) / (n - nj) : 0.0;
    return mu1 * std::log2(mu1) * nj - mu1 * lj + mu2 * std::log2(mu2) * (n - nj) - mu2 * (l - lj);
}

// The split with the smallest E(j) below 4294967295 (values that are not numbers never win); 0 for
// none. best receives its E.
int DirectSplit(const std::vector<double>& h, std::size_t size, double& best) {
    int split = 0;
    best = 4294967295.0;
    for (std::size_t j = 1; j < size; ++j) {
        const double e = CrossEntropy(h, size, j);
        if (e < best - 1e-9 * std::fabs(best)) {
            best = e;
            split = static_cast<int>(j);
        }
    }
    return split;
}

TEST(HistogramThresholdsTest, TheMinimumEntropySplitIsTheSmallestCrossEntropy) {
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = 2 + random() % 300;
        std::vector<double> h(size, 0.0);
        for (std::size_t i = 1; i < size; ++i)
            h[i] = random() % 4 == 0 ? 0.0 : static_cast<double>(random() % 3000);
        // The whole table, and a part of it split on its own.
        for (const std::size_t part : {size, 1 + random() % size}) {
            double best = 0.0;
            const int expected = DirectSplit(h, part, best);
            const int split = HistogramThresholds::CrossEntropySplit(h, part);
            if (expected == 0) {
                EXPECT_EQ(split, 0);
            } else if (split != expected) { // equal within rounding: either may come first
                ASSERT_GT(split, 0);
                EXPECT_NEAR(CrossEntropy(h, part, static_cast<std::size_t>(split)), best, 1e-9 * std::fabs(best));
            }
        }
    }
    // A single class everywhere gives no split (every E is not a number or too large).
    EXPECT_EQ(HistogramThresholds::CrossEntropySplit({0, 0, 0}, 3), 0);
    EXPECT_EQ(HistogramThresholds::CrossEntropySplit({0, 5}, 2), 0);
}

Image16 ImageOf(int width, int height, const std::vector<int>& values) {
    Image16 image(width, height);
    for (int i = 0; i < width * height; ++i)
        image.pixels[i] = static_cast<std::uint16_t>(values[static_cast<std::size_t>(i) % values.size()]);
    return image;
}

// Small, flat and two-valued images lead the survival curve to no entries, a single entry, tenths of 0
// or a curve that does not fall: every threshold still comes out, without a division by zero.
TEST(HistogramThresholdsTest, DegenerateImagesGiveThresholdsWithoutDividingByZero) {
    std::mt19937 random(3);
    std::vector<int> noise(64);
    for (int& v : noise)
        v = static_cast<int>(random() % 50);
    struct Case {
        const char* what;
        Image16 image;
        int expected; // -1: any value of at least 1; -2: the first cross-entropy threshold
    };
    const Case cases[] = {
        {"8 x 8 noise", ImageOf(8, 8, noise), -1},
        {"flat 0", ImageOf(8, 8, {0}), 5},
        {"flat 500", ImageOf(16, 16, {500}), 505},
        {"two values 0 and 1", ImageOf(8, 8, {0, 1}), 5},
        // The minimum lies above t1, so the survival curve would have a negative number of entries.
        {"two values 100 and 200", ImageOf(8, 8, {100, 200}), 105},
        {"one bright pixel", ImageOf(8, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9000}),
         -1},
        {"a staircase of three", ImageOf(3, 3, {0, 10, 20}), -1},
        // Five tissue pixels among 59 of background: the survival curve's tenths reach 0 before its knee
        // can be weighed, so the knee's refinement is skipped and t1 stands.
        {"tenths of 0 at the knee", ImageOf(8, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 166, 135, 23, 144, 128}),
         -2},
        {"1 x 2", ImageOf(1, 2, {3, 4}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int value = HistogramThresholds::MinimumEntropy(c.image);
        EXPECT_GE(value, 1);
        if (c.expected >= 0) {
            EXPECT_EQ(value, c.expected);
        } else if (c.expected == -2) {
            int t1 = 0;
            int t2 = 0;
            HistogramThresholds::CrossEntropyThresholds(HistogramThresholds::Of(c.image), t1, t2);
            EXPECT_EQ(value, t1);
        }
        const HistogramThresholds::Histogram histogram = HistogramThresholds::Of(c.image);
        const int otsu = HistogramThresholds::Otsu(histogram, 0, static_cast<int>(histogram.size()) - 1);
        EXPECT_GE(otsu, 0);
        EXPECT_LE(otsu, static_cast<int>(histogram.size()));
    }
}

TEST(HistogramThresholdsTest, ACleanMammogramIsSplitAtTheSkin) {
    tergum_test::LoadWithoutSettings();
    tergum_test::MammogramPhantom phantom({});
    const TgmImage record = phantom.Record();
    Image16 working;
    tergum::DownSampling::DownSampleByPixelType(record, 10, working);
    tergum::Preprocessing::Preprocess(working);
    int t1 = 0;
    int t2 = 0;
    HistogramThresholds::CrossEntropyThresholds(HistogramThresholds::Of(working), t1, t2);
    EXPECT_GT(t1, t2);
    // Tissue rises from the background (0) to about 8800: the minimum-entropy threshold lies low on
    // the skin's fall-off, Otsu's between background and tissue.
    const int entropy = HistogramThresholds::MinimumEntropy(working);
    EXPECT_GE(entropy, 1);
    EXPECT_LT(entropy, 1500);
    const HistogramThresholds::Histogram histogram = HistogramThresholds::Of(working);
    const int otsu = HistogramThresholds::Otsu(histogram, 0, static_cast<int>(histogram.size()) - 1);
    EXPECT_GT(otsu, 1000);
    EXPECT_LT(otsu, 8000);
}

class ThresholdSelectionTest : public ::testing::Test {
protected:
    void TearDown() override { tergum_test::LoadWithoutSettings(); }
};

TEST_F(ThresholdSelectionTest, TheTypeFollowsProfileFischerRuleForceOtsuAndTheForcedType) {
    const std::string key = "[Software\\Lumeta\\Tergum]\n";
    const std::string profiles = "[Software\\Lumeta\\Tergum\\P1]\nThreshold = sz:MinPlus1\n"
                                 "[Software\\Lumeta\\Tergum\\P5]\nThreshold = sz:MinPlus5\n"
                                 "[Software\\Lumeta\\Tergum\\Custom]\nThreshold = sz:custom\nCustomThresholdValue = sz:-30\n"
                                 "[Software\\Lumeta\\Tergum\\Up]\nThreshold = sz:Custom\nCustomThresholdValue = sz: 12abc\n"
                                 "[Software\\Lumeta\\Tergum\\FISCHER IMAGING]\nThreshold = sz:MinPlus5\n";
    // A ramp from 7: minimum 7.
    std::vector<int> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(7 + (i * 37) % 400);
    const Image16 working = ImageOf(16, 16, ramp);
    const HistogramThresholds::Histogram histogram = HistogramThresholds::Of(working);
    const int otsu = HistogramThresholds::Otsu(histogram, 0, static_cast<int>(histogram.size()) - 1);
    const int entropy = HistogramThresholds::MinimumEntropy(working);

    struct Case {
        const char* manufacturer;
        int imageType;
        bool forceOtsu;
        ThresholdType forced;
        ThresholdType expectedType;
        int expectedValue;
    };
    const ThresholdType none = ThresholdType::Default;
    const Case cases[] = {
        {"P1", TgmOriginal, false, none, ThresholdType::MinPlus1, 1},
        {"P5", TgmOriginal, false, none, ThresholdType::MinPlus5, 12},
        {"Custom", TgmOriginal, false, none, ThresholdType::Custom, 1}, // 7 - 30, raised to 1
        {"Up", TgmOriginal, false, none, ThresholdType::Custom, 19},
        {nullptr, TgmOriginal, false, none, ThresholdType::MinEntropy, entropy}, // not found
        {"GE", TgmOriginal, false, none, ThresholdType::MinEntropy, entropy},
        {"FISCHER IMAGING", TgmOriginal, false, none, ThresholdType::Otsu, otsu},
        {"FISCHER IMAGING", TgmDerived, false, none, ThresholdType::MinPlus5, 12},
        {"P5", TgmOriginal, true, none, ThresholdType::Otsu, otsu},
        {"FISCHER IMAGING", TgmOriginal, true, ThresholdType::MinEntropy, ThresholdType::MinEntropy, entropy},
        {"P1", TgmDerived, false, ThresholdType::Otsu, ThresholdType::Otsu, otsu},
        {"P1", TgmDerived, false, ThresholdType::MinPlus5, ThresholdType::MinPlus1, 1}, // only two types force
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manufacturer != nullptr ? c.manufacturer : "(null)") + " " +
                     std::to_string(c.imageType) + (c.forceOtsu ? " ForceOtsu" : "") + " forced " +
                     std::to_string(static_cast<int>(c.forced)));
        tergum_test::LoadWithSettings(key + (c.forceOtsu ? "ForceOtsu = sz:on\n" : "") + profiles);
        std::vector<std::uint16_t> pixels(4, 0);
        TgmImage image = tergum_test::ImageRecord(2, 2, pixels);
        image.manufacturer = c.manufacturer;
        image.imageType = c.imageType;
        int value = 1;
        EXPECT_EQ(tergum::ThresholdSelection::SetThresholdBehaviour(image, working, value, c.forced), c.expectedType);
        EXPECT_EQ(value, c.expectedValue);
    }
}

// The working image of a phantom with collimator bands on the far, top and bottom borders.
Image16 BandedWorkingImage(int side) {
    tergum_test::PhantomOptions options;
    options.collimatorBands = true;
    options.chestWallSide = side;
    tergum_test::MammogramPhantom phantom(options);
    const TgmImage record = phantom.Record();
    Image16 working;
    tergum::DownSampling::DownSampleByPixelType(record, 10, working);
    tergum::Preprocessing::Preprocess(working);
    return working;
}

TEST(ShutterRemovalTest, BandsAreClearedUnderARemovingProfileAndLeftAloneOtherwise) {
    tergum_test::LoadWithoutSettings();
    for (int side : {TgmLeft, TgmRight}) {
        SCOPED_TRACE(side);
        const Image16 original = BandedWorkingImage(side);
        const int w = original.width;
        const int h = original.height;
        const int minimum = HistogramThresholds::Minimum(original);
        // The bands are 6 working pixels thick; their inner parts are bright before the removal.
        const int farColumn = side == TgmLeft ? w - 3 : 2;
        ASSERT_GT(original.At(farColumn, h / 2), 10000);
        ASSERT_GT(original.At(w / 2, 2), 10000);
        ASSERT_GT(original.At(w / 2, h - 3), 10000);

        std::vector<std::uint16_t> pixels(4, 0);
        TgmImage image = tergum_test::ImageRecord(2, 2, pixels);
        image.chestWallSide = side;

        image.manufacturer = "GE"; // minimum entropy, shutter ignored
        Image16 kept(original);
        EXPECT_FALSE(tergum::ShutterRemoval::RemoveShutter(image, kept));
        EXPECT_TRUE(std::equal(kept.pixels, kept.pixels + w * h, original.pixels));

        image.manufacturer = "Fuji"; // shutter removed
        Image16 cleaned(original);
        EXPECT_TRUE(tergum::ShutterRemoval::RemoveShutter(image, cleaned));
        int bright = 0;
        int changedInside = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool band = (side == TgmLeft ? x >= w - 8 : x < 8) || y < 8 || y >= h - 8;
                if (band)
                    bright += cleaned.At(x, y) > minimum + 100;
                else
                    changedInside += cleaned.At(x, y) != original.At(x, y);
            }
        }
        EXPECT_EQ(bright, 0);
        EXPECT_EQ(changedInside, 0); // the breast is untouched
    }
}

TEST(ShutterRemovalTest, ABandPassFillsShortBandsOfTheReferenceBrightnessOnly) {
    // Rows from the left: a band of 3 at 900, one of 2 at 1000 (the reference, the shortest), a row of
    // tissue from border to border, a band of 3 twice as bright, a band as long as a quarter of the row,
    // and a row that starts with background.
    const std::vector<std::vector<int>> rows = {
        {900, 900, 900, 0, 0, 50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40},
        {2000, 2000, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {950, 950, 950, 950, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 700, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    std::vector<std::uint16_t> pixels;
    for (const auto& row : rows)
        pixels.insert(pixels.end(), row.begin(), row.end());
    tergum::ShutterRemoval::BandPass(pixels.data(), 16, 1, 6, 16, 16, 0);
    const std::vector<std::vector<int>> expected = {
        {0, 0, 0, 0, 0, 50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        rows[2], // a band of 15 is longer than a quarter of the row
        rows[3], // twice the reference's brightness
        rows[4], // 4 is not below a quarter of 16
        rows[5], // no band
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<int> got(pixels.begin() + static_cast<std::ptrdiff_t>(16 * r),
                                   pixels.begin() + static_cast<std::ptrdiff_t>(16 * (r + 1)));
        EXPECT_EQ(got, expected[r]) << "row " << r;
    }
}

} // namespace

namespace {

// The knee search lowers the corner finder's significance from 0.2 in steps of 0.05 computed in doubles
// while nothing is found: at most five runs, the fourth just above 0.05 and the last just above 0.
TEST(HistogramThresholdsTest, TheKneeSearchLowersItsSignificanceInFiveStepsAtMost) {
    struct Case {
        const char* what;
        tergum::Contour curve;
        std::size_t runs;
        bool corner;
    };
    const Case cases[] = {
        {"a right angle: found at once", tergum_test::Polyline({{0, 0}, {0, 300}, {300, 300}}), 1, true},
        {"a straight line: never", tergum_test::Polyline({{0, 0}, {600, 0}}), 5, false},
        {"a bend of about 30 degrees: just above 0.05", tergum_test::Polyline({{0, 0}, {300, 40}, {600, 0}}), 4, true},
        {"a bend of about 8 degrees: at the last", tergum_test::Polyline({{0, 0}, {300, 10}, {600, 0}}), 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> corners{7};
        std::vector<double> tried;
        HistogramThresholds::KneeCorners(c.curve, corners, &tried);
        EXPECT_EQ(tried.size(), c.runs);
        EXPECT_EQ(!corners.empty(), c.corner);
        const double expected[] = {0.2, 0.15, 0.1};
        for (std::size_t i = 0; i < tried.size() && i < 3; ++i)
            EXPECT_NEAR(tried[i], expected[i], 1e-15) << i;
        if (tried.size() == 5) {
            EXPECT_GT(tried[3], 0.05);
            EXPECT_LT(tried[3], 0.05 + 1e-12);
            EXPECT_GT(tried[4], 0.0);
            EXPECT_LT(tried[4], 1e-12);
        }
    }
}

} // namespace
